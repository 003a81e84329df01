// Enumerations shared by the library, the host and the framework's AAX client. Every enumeration
// the client switches on has distinct values; all are 4 bytes wide.
#pragma once

#include "AAX.h"

// ---- Stem formats: (index << 16) | channel count ----------------------------------------------
constexpr int32_t AAX_STEM_FORMAT (int32_t index, uint16_t channels) noexcept
{
    // Shifts the index as unsigned, so a negative index such as -1 or -100 shifts without
    // undefined behaviour and its upper 16 bits fall off. The channel count fills the low 16 bits,
    // so AAX_STEM_FORMAT (13, 10) gives 0x000D000A.
    return static_cast<int32_t> ((static_cast<uint32_t> (index) << 16) | channels);
}
// Shifting the unsigned form moves in zeros, and the cast to int16_t gives negative indexes back:
// 0xFF9C0000 >> 16 is 0xFF9C, read as -100. An index outside the int16_t range does not survive
// the round trip through AAX_STEM_FORMAT.
constexpr int16_t  AAX_STEM_FORMAT_INDEX (int32_t format) noexcept         { return static_cast<int16_t> (static_cast<uint32_t> (format) >> 16); }
// Masks the low 16 bits, so AAX_eStemFormat_Any and AAX_eStemFormat_None both give 0 channels.
constexpr uint16_t AAX_STEM_FORMAT_CHANNEL_COUNT (int32_t format) noexcept { return static_cast<uint16_t> (static_cast<uint32_t> (format) & 0xFFFFu); }

// The fixed int32_t type holds every packed value, including those a negative index makes
// negative.
enum AAX_EStemFormat : int32_t
{
    // Indexes run 0 to 20 without a gap. A channel count alone does not identify a format: Quad
    // and LCRS both have 4 channels, and 5_1 and 6_0 both have 6.
    AAX_eStemFormat_Mono       = AAX_STEM_FORMAT (0, 1),
    AAX_eStemFormat_Stereo     = AAX_STEM_FORMAT (1, 2),
    AAX_eStemFormat_LCR        = AAX_STEM_FORMAT (2, 3),
    AAX_eStemFormat_LCRS       = AAX_STEM_FORMAT (3, 4),
    AAX_eStemFormat_Quad       = AAX_STEM_FORMAT (4, 4),
    AAX_eStemFormat_5_0        = AAX_STEM_FORMAT (5, 5),
    AAX_eStemFormat_5_1        = AAX_STEM_FORMAT (6, 6),
    AAX_eStemFormat_6_0        = AAX_STEM_FORMAT (7, 6),
    AAX_eStemFormat_6_1        = AAX_STEM_FORMAT (8, 7),
    AAX_eStemFormat_7_0_SDDS   = AAX_STEM_FORMAT (9, 7),
    AAX_eStemFormat_7_1_SDDS   = AAX_STEM_FORMAT (10, 8),
    AAX_eStemFormat_7_0_DTS    = AAX_STEM_FORMAT (11, 7),
    AAX_eStemFormat_7_1_DTS    = AAX_STEM_FORMAT (12, 8),
    AAX_eStemFormat_7_1_2      = AAX_STEM_FORMAT (13, 10),
    // The reserved entries carry a channel count of 0.
    AAX_eStemFormat_Reserved_1 = AAX_STEM_FORMAT (14, 0),
    AAX_eStemFormat_Reserved_2 = AAX_STEM_FORMAT (15, 0),
    AAX_eStemFormat_Reserved_3 = AAX_STEM_FORMAT (16, 0),
    AAX_eStemFormat_Ambi_1_ACN = AAX_STEM_FORMAT (17, 4),
    AAX_eStemFormat_Ambi_2_ACN = AAX_STEM_FORMAT (18, 9),
    AAX_eStemFormat_Ambi_3_ACN = AAX_STEM_FORMAT (19, 16),
    AAX_eStemFormat_7_0_2      = AAX_STEM_FORMAT (20, 9),
    // A plain count of the indexes 0 to 20 above, not a packed value. Read through
    // AAX_STEM_FORMAT_INDEX it gives index 0, and through AAX_STEM_FORMAT_CHANNEL_COUNT it gives
    // 21 channels.
    AAX_eStemFormatNum         = 21,

    // Index -100 keeps only its low 16 bits, 0xFF9C, in the upper half, which yields the constant
    // in the comment.
    AAX_eStemFormat_None       = AAX_STEM_FORMAT (-100, 0), // 0xFF9C0000
    // Index -1 fills the upper half with 0xFFFF; AAX_STEM_FORMAT_INDEX gives -1 back and the
    // channel count is 0.
    AAX_eStemFormat_Any        = AAX_STEM_FORMAT (-1, 0),   // 0xFFFF0000
    // The largest int32_t. Read as a packed value it gives index 32767 and 65535 channels.
    AAX_eStemFormat_INT32_MAX  = 0x7FFFFFFF
};
// These checks fail the build if the packing in AAX_STEM_FORMAT changes: 13 << 16 is 0x0D0000, and
// 10 fills the low half.
static_assert (AAX_eStemFormat_7_1_2 == 0x0D000A, "stem format layout");
static_assert (static_cast<uint32_t> (AAX_eStemFormat_None) == 0xFF9C0000u, "stem format layout");
static_assert (static_cast<uint32_t> (AAX_eStemFormat_Any) == 0xFFFF0000u, "stem format layout");

// ---- Properties of descriptions -------------------------------------------------------------
enum AAX_EProperty : int32_t
{
    // NoID is 0, and every other named property lies strictly between MinProp (10) and MaxProp
    // (401). The numbers are not contiguous, so a value inside that range need not be a named
    // property.
    AAX_eProperty_NoID                          = 0,
    AAX_eProperty_MinProp                       = 10,
    AAX_eProperty_ManufacturerID                = 11,
    AAX_eProperty_ProductID                     = 12,
    AAX_eProperty_PlugInID_Native               = 13,
    AAX_eProperty_PlugInID_AudioSuite           = 14,
    AAX_eProperty_PlugInID_TI                   = 15,
    AAX_eProperty_PlugInID_Deprecated           = 18,
    AAX_eProperty_NativeProcessProc             = 36,
    AAX_eProperty_NativeInstanceInitProc        = 37,
    AAX_eProperty_NativeBackgroundProc          = 38,
    AAX_eProperty_TIDLLFileName                 = 39,
    AAX_eProperty_TIProcessProc                 = 40,
    AAX_eProperty_TIInstanceInitProc            = 41,
    AAX_eProperty_TIBackgroundProc              = 42,
    AAX_eProperty_InputStemFormat               = 51,
    AAX_eProperty_OutputStemFormat              = 52,
    AAX_eProperty_AudioBufferLength             = 54,
    AAX_eProperty_CanBypass                     = 60,
    AAX_eProperty_SideChainStemFormat           = 61,
    // The constraint and support properties run from 300 to 309, and the meter properties are 350
    // and 351.
    AAX_eProperty_Constraint_Location           = 300,
    AAX_eProperty_Constraint_Topology           = 301,
    AAX_eProperty_Constraint_NeverUnload        = 302,
    AAX_eProperty_Constraint_NeverCache         = 303,
    AAX_eProperty_Constraint_MultiMonoSupport   = 304,
    AAX_eProperty_Constraint_AlwaysProcess      = 305,
    AAX_eProperty_Constraint_DoNotApplyDefaultSettings = 306,
    AAX_eProperty_SupportsSaveRestore           = 307,
    AAX_eProperty_SupportsSideChainInput        = 308,
    AAX_eProperty_ObservesTransportState        = 309,
    AAX_eProperty_Meter_Type                    = 350,
    AAX_eProperty_Meter_Orientation             = 351,
    AAX_eProperty_MaxProp                       = 401
};

// ---- Parameters -----------------------------------------------------------------------------
enum AAX_EParameterType : int32_t
{
    AAX_eParameterType_Discrete   = 0,
    AAX_eParameterType_Continuous = 1
};

// Orientation flags; combined with |, so the orientation itself is a plain 32-bit value.
using AAX_EParameterOrientation = int32_t;
// Each nonzero value is one bit (1, 2, 4, 8 or 16), and several names share 0 as the choice when
// no bit is set. RightMinLeftMax | RotaryWrapMode gives 9. A zero-valued name cannot be tested
// with &; test it by checking that the matching bit is clear.
enum AAX_EParameterOrientationBits : int32_t
{
    AAX_eParameterOrientation_Default               = 0,
    AAX_eParameterOrientation_BottomMinTopMax       = 0,
    AAX_eParameterOrientation_TopMinBottomMax       = 2,
    AAX_eParameterOrientation_LeftMinRightMax       = 0,
    AAX_eParameterOrientation_RightMinLeftMax       = 1,
    AAX_eParameterOrientation_RotarySingleDotMode   = 0,
    AAX_eParameterOrientation_RotaryBoostCutMode    = 4,
    AAX_eParameterOrientation_RotaryWrapMode        = 8,
    AAX_eParameterOrientation_RotaryLeftMinRightMax = 0,
    AAX_eParameterOrientation_RotaryRightMinLeftMax = 16
};

enum AAX_EUpdateSource : int32_t
{
    AAX_eUpdateSource_Unspecified = 0,
    AAX_eUpdateSource_Parameter   = 1,
    AAX_eUpdateSource_Chunk       = 2,
    AAX_eUpdateSource_Delay       = 3
};

enum AAX_EParameterValueInfoSelector : int32_t
{
    AAX_ePageTable_EQ_Band_Type    = 0,
    AAX_ePageTable_EQ_InCircuitPolarity = 1,
    AAX_ePageTable_UseAlternateControl  = 2
};

// ---- Meters and curves ----------------------------------------------------------------------
enum AAX_EMeterType : int32_t
{
    // Input to Other run 0 to 5, while None stands apart at 31.
    AAX_eMeterType_Input    = 0,
    AAX_eMeterType_Output   = 1,
    AAX_eMeterType_CLGain   = 2,
    AAX_eMeterType_EGGain   = 3,
    AAX_eMeterType_Analysis = 4,
    AAX_eMeterType_Other    = 5,
    AAX_eMeterType_None     = 31
};

// Default and BottomLeft are both 0, so a switch can list only one of them as a case.
enum AAX_EMeterOrientation : int32_t
{
    AAX_eMeterOrientation_Default     = 0,
    AAX_eMeterOrientation_BottomLeft  = 0,
    AAX_eMeterOrientation_TopRight    = 1,
    AAX_eMeterOrientation_Center      = 2,
    AAX_eMeterOrientation_PhaseDot    = 3
};

enum AAX_ECurveType : uint32_t
{
    // None is 0, and the other three come from four-character text through AAX_FourCC, which must
    // therefore be usable in a constant expression. The unsigned 32-bit type holds the results.
    AAX_eCurveType_None      = 0,
    AAX_eCurveType_EQ        = AAX_FourCC ("AXeq"),
    AAX_eCurveType_Dynamics  = AAX_FourCC ("AXdy"),
    AAX_eCurveType_Reduction = AAX_FourCC ("AXdr")
};

enum AAX_EHighlightColor : int32_t
{
    AAX_eHighlightColor_Red    = 0,
    AAX_eHighlightColor_Blue   = 1,
    AAX_eHighlightColor_Green  = 2,
    AAX_eHighlightColor_Yellow = 3,
    // Num is the number of colors above (0 to 3), so it serves as a bound on a color value or as
    // an array size.
    AAX_eHighlightColor_Num    = 4
};

// ---- Views ----------------------------------------------------------------------------------
enum AAX_EViewContainer_Type : int32_t
{
    // NULL is 0, and the three view kinds follow at 1 to 3.
    AAX_eViewContainer_Type_NULL   = 0,
    AAX_eViewContainer_Type_NSView = 1,
    AAX_eViewContainer_Type_UIView = 2,
    AAX_eViewContainer_Type_HWND   = 3
};

// Shift to SecondaryButton are single bits 1, 2, 4, 8 and 16, combined with |; for example, Shift
// | Command gives 9.
enum AAX_EModifiers : uint32_t
{
    AAX_eModifiers_None      = 0,
    AAX_eModifiers_Shift     = 1u << 0,
    AAX_eModifiers_Control   = 1u << 1,
    AAX_eModifiers_Option    = 1u << 2,
    AAX_eModifiers_Command   = 1u << 3,
    AAX_eModifiers_SecondaryButton = 1u << 4,
    // The last three are aliases: Alt equals Option (4), Cntl equals Command (8) and WINKEY equals
    // Control (2). A switch case or a bit test on one of them also matches its alias, and a switch
    // cannot list both.
    AAX_eModifiers_Alt       = AAX_eModifiers_Option,
    AAX_eModifiers_Cntl      = AAX_eModifiers_Command,
    AAX_eModifiers_WINKEY    = AAX_eModifiers_Control
};

enum AAX_EPlugInStrings : int32_t
{
    // Values run 0 to 7 with no gaps.
    AAX_ePlugInStrings_Analysis      = 0,
    AAX_ePlugInStrings_MonoMode      = 1,
    AAX_ePlugInStrings_MultiInputMode = 2,
    AAX_ePlugInStrings_RegionByRegionAnalysis = 3,
    AAX_ePlugInStrings_AllSelectedRegionsAnalysis = 4,
    AAX_ePlugInStrings_RegionName    = 5,
    AAX_ePlugInStrings_ClipName      = 6,
    AAX_ePlugInStrings_Progress      = 7
};

// ---- Notifications (four-character codes) ---------------------------------------------------
enum AAX_ENotificationEvent : uint32_t
{
    // Each event is a four-character code made by AAX_FourCC, so the values are not a sequence;
    // the unsigned 32-bit type holds them.
    AAX_eNotificationEvent_InsertPositionChanged      = AAX_FourCC ("AXip"),
    AAX_eNotificationEvent_TrackNameChanged           = AAX_FourCC ("AXtn"),
    AAX_eNotificationEvent_TrackUIDChanged            = AAX_FourCC ("AXtu"),
    AAX_eNotificationEvent_TrackPositionChanged       = AAX_FourCC ("AXtp"),
    AAX_eNotificationEvent_SessionBeingOpened         = AAX_FourCC ("AXso"),
    AAX_eNotificationEvent_PresetOpened               = AAX_FourCC ("AXpo"),
    AAX_eNotificationEvent_EnteringOfflineMode        = AAX_FourCC ("AXof"),
    AAX_eNotificationEvent_ExitingOfflineMode         = AAX_FourCC ("AXox"),
    AAX_eNotificationEvent_SideChainBeingConnected    = AAX_FourCC ("AXsc"),
    AAX_eNotificationEvent_SideChainBeingDisconnected = AAX_FourCC ("AXsd"),
    AAX_eNotificationEvent_ASProcessingState          = AAX_FourCC ("AXPr"),
    AAX_eNotificationEvent_TransportStateChanged      = AAX_FourCC ("AXts"),
    AAX_eNotificationEvent_ASPreviewState             = AAX_FourCC ("ASPv")
};

enum AAX_EProcessingState : int32_t
{
    // None is 0, and start, stop, begin group and end group follow at 1 to 4.
    AAX_eProcessingState_None          = 0,
    AAX_eProcessingState_StartPass     = 1,
    AAX_eProcessingState_StopPass      = 2,
    AAX_eProcessingState_BeginPassGroup = 3,
    AAX_eProcessingState_EndPassGroup  = 4
};

// ---- Time ---------------------------------------------------------------------------------
enum AAX_EFrameRate : int32_t
{
    // Undeclared is 0 and the rates run 1 to 19 with no gaps, so any value above 19 is unnamed.
    AAX_eFrameRate_Undeclared     = 0,
    AAX_eFrameRate_24Frame        = 1,
    AAX_eFrameRate_25Frame        = 2,
    AAX_eFrameRate_2997NonDrop    = 3,
    AAX_eFrameRate_2997DropFrame  = 4,
    AAX_eFrameRate_30NonDrop      = 5,
    AAX_eFrameRate_30DropFrame    = 6,
    AAX_eFrameRate_23976          = 7,
    AAX_eFrameRate_47952          = 8,
    AAX_eFrameRate_48Frame        = 9,
    AAX_eFrameRate_50Frame        = 10,
    AAX_eFrameRate_5994NonDrop    = 11,
    AAX_eFrameRate_5994DropFrame  = 12,
    AAX_eFrameRate_60NonDrop      = 13,
    AAX_eFrameRate_60DropFrame    = 14,
    AAX_eFrameRate_100Frame       = 15,
    AAX_eFrameRate_11988NonDrop   = 16,
    AAX_eFrameRate_11988DropFrame = 17,
    AAX_eFrameRate_120NonDrop     = 18,
    AAX_eFrameRate_120DropFrame   = 19
};

enum AAX_EFeetFramesRate : int32_t
{
    // Starts at 0, unlike AAX_EFrameRate, which keeps 0 for Undeclared.
    AAX_eFeetFramesRate_23976 = 0,
    AAX_eFeetFramesRate_24    = 1,
    AAX_eFeetFramesRate_25    = 2
};

// ---- Description ----------------------------------------------------------------------------
enum AAX_ESupportLevel : int32_t
{
    // Uninitialized is 0, so a zero-filled value reads as uninitialized.
    AAX_eSupportLevel_Uninitialized = 0,
    AAX_eSupportLevel_Unsupported   = 1,
    AAX_eSupportLevel_Supported     = 2,
    AAX_eSupportLevel_Disabled      = 3,
    AAX_eSupportLevel_ByProperty    = 4
};
// Pins the width at 4 bytes, the width the header requires of its enumerations.
static_assert (sizeof (AAX_ESupportLevel) == 4, "support level is 4 bytes");

enum AAX_EMIDINodeType : int32_t
{
    AAX_eMIDINodeType_LocalInput  = 0,
    AAX_eMIDINodeType_LocalOutput = 1,
    AAX_eMIDINodeType_Global      = 2,
    AAX_eMIDINodeType_Transport   = 3
};

enum AAX_EResourceType : int32_t
{
    AAX_eResourceType_None              = 0,
    AAX_eResourceType_PageTable         = 1,
    AAX_eResourceType_PageTableDir      = 2
};

enum AAX_EComponentInstanceInitAction : int32_t
{
    AAX_eComponentInstanceInitAction_AddingNewInstance = 0,
    AAX_eComponentInstanceInitAction_RemovingInstance  = 1,
    AAX_eComponentInstanceInitAction_ResetInstance     = 2
};

enum AAX_ETextEncoding : int32_t
{
    // Undefined is -1, so this enumeration needs its signed type; UTF8 is 0.
    AAX_eTextEncoding_Undefined = -1,
    AAX_eTextEncoding_UTF8      = 0
};

enum AAX_EPrivateDataOptions : uint32_t
{
    // KeepOnReset and External are separate bits (1 and 2), so both together give 3; 0 sets
    // neither.
    AAX_ePrivateDataOptions_DefaultOptions = 0,
    AAX_ePrivateDataOptions_KeepOnReset    = 1u << 0,
    AAX_ePrivateDataOptions_External       = 1u << 1
};

enum AAX_EDataInPortType : uint32_t
{
    // These are plain values 0 to 2, not bits, even though the type is unsigned.
    AAX_eDataInPortType_Buffered   = 0,
    AAX_eDataInPortType_Unbuffered = 1,
    AAX_eDataInPortType_Incremental = 2
};

// Buffer lengths as powers of two: 1 << AAX_eAudioBufferLength_Max samples at most.
enum AAX_EAudioBufferLength : int32_t
{
    // Each value is the base-2 exponent of a length in samples: 5 gives 1 << 5 = 32, and 10 gives
    // 1024. Handle Undefined (-1) before shifting, because a negative shift count is undefined
    // behaviour.
    AAX_eAudioBufferLength_Undefined = -1,
    AAX_eAudioBufferLength_1   = 0,
    AAX_eAudioBufferLength_32  = 5,
    AAX_eAudioBufferLength_64  = 6,
    AAX_eAudioBufferLength_1024 = 10,
    // Max equals the 1024 entry, so 1 << AAX_eAudioBufferLength_Max is 1024 samples.
    AAX_eAudioBufferLength_Max = 10
};

// Creation procedures registered with an effect descriptor.
enum AAX_EProcPtrID : AAX_CProcPtrID
{
    // The identifiers are 0, 1, 3 and 5, with 2 and 4 unnamed. The underlying type AAX_CProcPtrID
    // lets the values pass wherever that type is taken.
    kAAX_ProcPtrID_Create_EffectParameters = 0,
    kAAX_ProcPtrID_Create_EffectGUI        = 1,
    kAAX_ProcPtrID_Create_HostProcessor    = 3,
    kAAX_ProcPtrID_Create_EffectDirectData = 5
};

// Trace priorities.
enum AAX_ETracePriorityHost : int32_t
{
    // Each priority is one bit, from 1 << 24 for Lowest up to 1 << 28 for Critical. A higher
    // priority is therefore a larger number, and priorities compare with < and >. None is 0.
    AAX_eTracePriorityHost_None     = 0,
    AAX_eTracePriorityHost_Critical = 0x10000000,
    AAX_eTracePriorityHost_High     = 0x08000000,
    AAX_eTracePriorityHost_Normal   = 0x04000000,
    AAX_eTracePriorityHost_Low      = 0x02000000,
    AAX_eTracePriorityHost_Lowest   = 0x01000000
};

// Flags of an assertion sent to the host.
enum AAX_EAssertFlags : int32_t
{
    // Log and Dialog are separate bits (1 and 2), so both together give 3; Default is 0.
    AAX_eAssertFlags_Default = 0,
    AAX_eAssertFlags_Log     = 1,
    AAX_eAssertFlags_Dialog  = 2
};
