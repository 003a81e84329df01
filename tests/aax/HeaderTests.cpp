// The framework's AAX client includes these headers after defining Component as a macro; none may
// use that token. Four-character codes and stem formats come out as the host expects.
#define Component NoSuchNamespace::Component

#include <AAX_Version.h>
#include <AAX_ICollection.h>
#include <AAX_IComponentDescriptor.h>
#include <AAX_IEffectDescriptor.h>
#include <AAX_IPropertyMap.h>
#include <AAX_Errors.h>
#include <AAX_CBinaryTaperDelegate.h>
#include <AAX_CBinaryDisplayDelegate.h>
#include <AAX_CLinearTaperDelegate.h>
#include <AAX_CNumberDisplayDelegate.h>
#include <AAX_IViewContainer.h>
#include <AAX_ITransport.h>
#include <AAX_IMIDINode.h>
#include <AAX_UtilsNative.h>
#include <AAX_Enums.h>
#include <AAX_IDescriptionHost.h>
#include <AAX_IFeatureInfo.h>
#include <AAX_UIDs.h>
#include <AAX_Exception.h>
#include <AAX_Assert.h>
#include <AAX_TransportTypes.h>
#include <AAX_CParameter.h>
#include <AAX_CParameterRegistry.h>
#include <AAX_CPacketDispatcher.h>
#include <AAX_CChunkDataParser.h>
#include <AAX_IEffectParameters.h>
#include <AAX_IEffectGUI.h>

#undef Component

#include <gtest/gtest.h>

static_assert (AAX_SDK_CURRENT_REVISION >= AAX_SDK_2p4p0_REVISION, "revision");
// The first character lands in the highest byte: 'Q' is 0x51, so the code reads 0x516E6664
// whatever the machine's byte order.
static_assert (AAX_FourCC ("Qnfd") == 0x516E6664u, "big-endian character code");
static_assert (AAX_FourCC ("elck") == 0x656C636Bu, "big-endian character code");
static_assert (sizeof (AAX_ESupportLevel) == 4, "support level");
// The four inverted orientations combine to 19, while the four normal ones are all zero, so normal
// is the value with no bits set.
static_assert ((AAX_eParameterOrientation_RightMinLeftMax | AAX_eParameterOrientation_TopMinBottomMax
                | AAX_eParameterOrientation_RotarySingleDotMode | AAX_eParameterOrientation_RotaryRightMinLeftMax) == 19, "inverted");
static_assert ((AAX_eParameterOrientation_LeftMinRightMax | AAX_eParameterOrientation_BottomMinTopMax
                | AAX_eParameterOrientation_RotarySingleDotMode | AAX_eParameterOrientation_RotaryLeftMinRightMax) == 0, "normal");
// Max must be 10 for the longest block to come out as 1 << 10 = 1024.
static_assert ((1 << AAX_eAudioBufferLength_Max) == 1024, "longest block");
// The 7.1.2 format encodes index 13 and 10 channels.
static_assert (AAX_STEM_FORMAT_INDEX (AAX_eStemFormat_7_1_2) == 13 && AAX_STEM_FORMAT_CHANNEL_COUNT (AAX_eStemFormat_7_1_2) == 10, "7.1.2");
// A format with no stem reads back index -100.
static_assert (AAX_STEM_FORMAT_INDEX (AAX_eStemFormat_None) == -100, "none");

TEST (AaxHeaders, BinaryDelegatesMapTwoStates)
{
    AAX_CBinaryTaperDelegate<bool> taper;
    // The taper splits at 0.5: 0.49 maps to false and 0.5 to true.
    EXPECT_FALSE (taper.NormalizedToReal (0.49));
    EXPECT_TRUE (taper.NormalizedToReal (0.5));
    AAX_CBinaryDisplayDelegate<bool> display ("off", "on");
    AAX_CString text;
    // A maximum length of 1 cuts "on" to "o" and still reports success.
    EXPECT_TRUE (display.ValueToString (true, 1, &text));
    EXPECT_EQ (text.StdString(), "o");
    bool value = false;
    // Parsing matches the display text "on" back to true; unknown text such as "maybe" returns
    // false.
    EXPECT_TRUE (display.StringToValue (AAX_CString ("on"), &value));
    EXPECT_TRUE (value);
    EXPECT_FALSE (display.StringToValue (AAX_CString ("maybe"), &value));
}
