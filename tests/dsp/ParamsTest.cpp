/*
 * Tests parameter descriptors (ParamInfo) and the way FilterDesign stores, copies and clamps
 * parameter values. The descriptor tests check ids, names, native ranges, defaults, the mapping
 * between native values and a 0..1 control value, and the text formatters. The filter tests use
 * CountingFilter, which counts design() calls, to show which operations re-design. They also check
 * that copyParamsFrom matches parameters by id, clamps them to each descriptor's range, gives
 * defaults when the source is null and zeroes slots past the parameter count.
 */
#include "dsp/FilterDesign.h"
#include "dsp/RBJ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ParamsTestCases
{

using namespace Dsp;
namespace D = Dsp::RBJ::Design;

namespace
{
    // Counts design calls, to see which operations re-design.
    template <class DesignType>
    struct CountingFilter : FilterDesign<DesignType, 1>
    {
        // Counts the call, then forwards to the base design so the coefficients are still computed
        // and response checks stay meaningful.
        void design (const ParamValues& values) override
        {
            ++designs;
            FilterDesign<DesignType, 1>::design (values);
        }

        // Tests set this back to zero after setup so that only later operations are counted.
        int designs = 0;
    };

    ParamValues values (std::initializer_list<double> list)
    {
        // Value-initialised, so slots past the list hold zero; this lets EXPECT_EQ compare whole
        // arrays against getParams().
        ParamValues v {};
        size_t i = 0;
        for (double x : list)
            v[i++] = x;
        return v;
    }
} // namespace

TEST (ParamInfoTest, DescriptorTable)
{
    struct Row
    {
        ParamInfo info;
        ParamId id;
        const char* shortName;
        const char* label;
        double lo, hi, def;       // native range ends and default
        // Worked independently: linear gain gives (-6 + 24) / 48 = 0.375, and the log-mapped Q and
        // slope put their default of 1 halfway, at 0.5.
        double controlOfDefault;  // independent: where the default sits on the 0..1 control
    };

    // The fraction of the way from lo to hi on a log scale; for 2000 in 10..22040 it is ln(200) /
    // ln(2204), about 0.688.
    auto logControl = [&] (double v, double lo, double hi) { return (std::log (v) - std::log (lo)) / (std::log (hi) - std::log (lo)); };

    const Row rows[] = {
        { sampleRateParamInfo(), sampleRate, "Fs", "Sample Rate", 11025, 192000, 44100, (44100.0 - 11025) / (192000 - 11025) },
        { cutoffFrequencyParamInfo(), frequency, "Fc", "Cutoff Frequency", 10, 22040, 2000, logControl (2000, 10, 22040) },
        { centerFrequencyParamInfo(), frequency, "Fc", "Center Frequency", 10, 22040, 2000, logControl (2000, 10, 22040) },
        { qParamInfo(), q, "Q", "Resonance", 0.0625, 16, 1, 0.5 },
        { bandwidthParamInfo(), bandwidth, "BW", "Bandwidth (Octaves)", 0.0625, 16, 1, 0.5 },
        { bandwidthHzParamInfo(), bandwidthHz, "BW", "Bandwidth (Hz)", 10, 22040, 1720, logControl (1720, 10, 22040) },
        { gainParamInfo(), gain, "Gain", "Gain", -24, 24, -6, 18.0 / 48 },
        { slopeParamInfo(), slope, "Slope", "Slope", 0.25, 4, 1, 0.5 },
        { rippleDbParamInfo(), rippleDb, "Ripple", "Ripple dB", 0.001, 12, 0.01, (0.01 - 0.001) / (12 - 0.001) },
        { stopDbParamInfo(), stopDb, "Stop", "Stopband dB", 3, 60, 48, 45.0 / 57 },
        { transitionWidthParamInfo(), transitionWidth, "W", "Transition Width", -16, 4, 0, 0.8 },
        { poleDistanceParamInfo(), poleDistance, "Pd", "Pole Distance", 0, 1, 0.5, 0.5 },
        { poleAngleParamInfo(), poleAngle, "Pa", "Pole Angle", 0, M_PI, M_PI / 2, 0.5 },
        { zeroDistanceParamInfo(), zeroDistance, "Pd", "Zero Distance", 0, 1, 0.5, 0.5 },
        { zeroAngleParamInfo(), zeroAngle, "Pa", "Zero Angle", 0, M_PI, M_PI / 2, 0.5 },
        { poleRealParamInfo(), poleReal, "A1", "Pole Real", -1, 1, 0.25, 0.625 },
        { zeroRealParamInfo(), zeroReal, "B1", "Zero Real", -1, 1, -0.25, 0.375 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);
        const ParamInfo& d = row.info;
        EXPECT_EQ (d.id, row.id);
        EXPECT_STREQ (d.shortName, row.shortName);
        EXPECT_STREQ (d.label, row.label);
        EXPECT_DOUBLE_EQ (d.defaultValue, row.def);
        // The tolerance scales with the size of the range end, so 192000 is not held to 1e-9
        // absolute.
        EXPECT_NEAR (d.toNativeValue (d, 0.0), row.lo, 1e-9 * std::max (1.0, std::abs (row.lo)));
        EXPECT_NEAR (d.toNativeValue (d, 1.0), row.hi, 1e-9 * std::max (1.0, std::abs (row.hi)));
        EXPECT_NEAR (d.toControlValue (d, row.def), row.controlOfDefault, 1e-12);
        // The two directions invert each other across the range.
        for (double x : { 0.1, 0.37, 0.5, 0.93 })
            EXPECT_NEAR (d.toControlValue (d, d.toNativeValue (d, x)), x, 1e-12);
    }
}

TEST (ParamInfoTest, ConversionValues)
{
    const ParamInfo fc = cutoffFrequencyParamInfo();
    // Halfway on a log scale is the geometric mean, sqrt(10 * 22040) = sqrt(220400), about 469.47.
    EXPECT_NEAR (fc.toNativeValue (fc, 0.5), std::sqrt (10.0 * 22040.0), 1e-9);
    EXPECT_NEAR (fc.toNativeValue (fc, 0.5), 469.47, 0.01);
    // The base-1.5 form does not land exactly on 10.
    EXPECT_NE (fc.toNativeValue (fc, 0.0), 10.0);
    EXPECT_NEAR (fc.toNativeValue (fc, 0.0), 10.0, 1e-13);

    const ParamInfo qi = qParamInfo();
    // Q maps 0..1 onto 2^-4..2^4, so Q = 1 sits at 0.5, and 0.75 gives 2^(-4 + 6) = 4.
    EXPECT_DOUBLE_EQ (qi.toControlValue (qi, 1.0), 0.5);
    EXPECT_DOUBLE_EQ (qi.toNativeValue (qi, 0.75), 4.0);

    const ParamInfo fs = sampleRateParamInfo();
    // The sample rate is linear: (44100 - 11025) / (192000 - 11025) = 33075 / 180975, about
    // 0.18276.
    EXPECT_NEAR (fs.toControlValue (fs, 44100), 0.18276, 1e-5);

    // Gain control 0.51 maps to -24 + 0.51 * 48 = 0.48, which rounds to 0; 0.52 maps to 0.96,
    // which rounds to 1.
    EXPECT_DOUBLE_EQ (roundedToNative (gainParamInfo(), 0.51), 0.0);
    EXPECT_DOUBLE_EQ (roundedToNative (gainParamInfo(), 0.52), 1.0);
}

TEST (ParamInfoTest, Texts)
{
    const ParamInfo g = gainParamInfo();
    // The number of decimals depends on the magnitude: three below 1, two below 10 and one above;
    // 9.999 takes two and rounds up to 10.00.
    EXPECT_EQ (dbText (g, -6), "-6.00 dB");
    EXPECT_EQ (dbText (g, 0.5), "0.500 dB");
    EXPECT_EQ (dbText (g, 12), "12.0 dB");
    EXPECT_EQ (dbText (g, -0.25), "-0.250 dB");
    EXPECT_EQ (dbText (g, 9.999), "10.00 dB");
    EXPECT_EQ (dbText (g, std::nan ("")).substr (0, 3), "nan");
    // hzText truncates toward zero, so 99.9 and -99.9 give 99 and -99.
    EXPECT_EQ (hzText (g, 99.9), "99 Hz");
    EXPECT_EQ (hzText (g, -99.9), "-99 Hz");
    EXPECT_EQ (realText (g, 1), "1.000");
    EXPECT_EQ (integerText (g, 7.9), "7");
    EXPECT_EQ (g.toText (g, -6), "-6.00 dB");
    EXPECT_EQ (cutoffFrequencyParamInfo().toText (cutoffFrequencyParamInfo(), 2000.7), "2000 Hz");
    EXPECT_EQ (qParamInfo().toText (qParamInfo(), 0.7071), "0.707");
}

TEST (ParamInfoTest, InvalidIndexThrows)
{
    FilterDesign<D::LowPass, 1> lowPass;
    FilterDesign<D::LowShelf, 1> shelf;

    // A low pass has three parameters, indices 0 to 2, so 3, 8 and -1 all throw, each with exactly
    // this message.
    for (int index : { 3, 8, -1 })
    {
        try
        {
            lowPass.getParamInfo (index);
            FAIL() << "index " << index;
        }
        catch (const std::logic_error& e)
        {
            EXPECT_STREQ (e.what(), "invalid usage of ParamInfo");
        }
    }
    // A low shelf has four parameters, so 3 is the last valid index.
    EXPECT_THROW (shelf.getParamInfo (4), std::logic_error);
    EXPECT_NO_THROW (shelf.getParamInfo (3));
}

TEST (ParamInfoTest, DesignParameterLists)
{
    struct Row
    {
        // Held through the Filter base so that different design types share one vector and are
        // queried only through the base interface.
        std::unique_ptr<Filter> filter;
        Kind kind;
        const char* name;
        std::vector<std::pair<ParamId, const char*>> params;
    };

    std::vector<Row> rows;
    const auto fs = std::make_pair (sampleRate, "Sample Rate");
    const auto cut = std::make_pair (frequency, "Cutoff Frequency");
    // Centre and cutoff frequency share the id frequency and differ only in label.
    const auto ctr = std::make_pair (frequency, "Center Frequency");
    const auto res = std::make_pair (q, "Resonance");
    const auto bw = std::make_pair (bandwidth, "Bandwidth (Octaves)");
    const auto gn = std::make_pair (gain, "Gain");
    const auto sl = std::make_pair (slope, "Slope");

    rows.push_back ({ std::make_unique<FilterDesign<D::LowPass, 1>>(), lowPass, "RBJ Low Pass", { fs, cut, res } });
    rows.push_back ({ std::make_unique<FilterDesign<D::HighPass, 1>>(), highPass, "RBJ High Pass", { fs, cut, res } });
    rows.push_back ({ std::make_unique<FilterDesign<D::BandPass1, 1>>(), bandPass, "RBJ Band Pass 1", { fs, ctr, bw } });
    rows.push_back ({ std::make_unique<FilterDesign<D::BandPass2, 1>>(), bandPass, "RBJ Band Pass 2", { fs, ctr, bw } });
    rows.push_back ({ std::make_unique<FilterDesign<D::BandStop, 1>>(), bandStop, "RBJ Band Stop", { fs, ctr, bw } });
    rows.push_back ({ std::make_unique<FilterDesign<D::LowShelf, 1>>(), lowShelf, "RBJ Low Shelf", { fs, cut, gn, sl } });
    rows.push_back ({ std::make_unique<FilterDesign<D::HighShelf, 1>>(), highShelf, "RBJ High Shelf", { fs, cut, gn, sl } });
    rows.push_back ({ std::make_unique<FilterDesign<D::BandShelf, 1>>(), bandShelf, "RBJ Band Shelf", { fs, ctr, gn, bw } });
    rows.push_back ({ std::make_unique<FilterDesign<D::AllPass, 1>>(), allPass, "RBJ All Pass", { fs, cut, res } });

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.filter->getKind(), row.kind);
        EXPECT_EQ (row.filter->getName(), row.name);
        // ASSERT ends this row's check before the loop below can index past params.
        ASSERT_EQ (row.filter->getNumParams(), (int) row.params.size());
        for (int i = 0; i < row.filter->getNumParams(); ++i)
        {
            EXPECT_EQ (row.filter->getParamInfo (i).id, row.params[(size_t) i].first);
            EXPECT_STREQ (row.filter->getParamInfo (i).label, row.params[(size_t) i].second);
        }
    }
}

TEST (FilterParamsTest, CopyFromNullGivesDefaultsAndDesignsOnce)
{
    CountingFilter<D::LowPass> f;
    // A null source gives the defaults 44100, 2000 and 1 with exactly one design call.
    f.copyParamsFrom (nullptr);
    EXPECT_EQ (f.getParams(), values ({ 44100, 2000, 1 }));
    EXPECT_EQ (f.designs, 1);

    // The design really happened: compare with the cookbook magnitude at the corner (Q = 1).
    EXPECT_NEAR (std::abs (f.getResponse (2000.0 / 44100)), 1.0, 1e-12);
}

TEST (FilterParamsTest, CopyMatchesByMeaningAndClamps)
{
    FilterDesign<D::LowPass, 1> lowPass;
    lowPass.setParams (values ({ 48000, 5000, 3 }));

    // Fs and Fc carry over; Q (id 2) and BW (id 3) differ in meaning, so BW keeps its default.
    FilterDesign<D::BandPass2, 1> bandPass;
    // The low pass's Q has a different id from bandwidth, so bandwidth takes its default of 1.
    bandPass.copyParamsFrom (&lowPass);
    EXPECT_EQ (bandPass.getParams(), values ({ 48000, 5000, 1 }));

    // Matched by id, not by index: the band shelf's bandwidth sits at index 3.
    FilterDesign<D::BandPass1, 1> wideBand;
    wideBand.setParams (values ({ 44100, 300, 2.5 }));
    FilterDesign<D::BandShelf, 1> bandShelf;
    // A bandwidth of 2.5 moves from index 2 in the source to index 3 here; gain is unmatched and
    // gets its default of -6.
    bandShelf.copyParamsFrom (&wideBand);
    EXPECT_EQ (bandShelf.getParams(), values ({ 44100, 300, -6, 2.5 }));

    struct Case
    {
        double value, expected;
    };

    // Gain is clamped to the gain descriptor's range.
    FilterDesign<D::LowShelf, 1> lowShelf;
    // Gain is limited to ±24: 30 becomes 24, -40 becomes -24 and 3 stays.
    for (Case c : { Case { 30, 24 }, Case { -40, -24 }, Case { 3, 3 } })
    {
        lowShelf.setParams (values ({ 44100, 1000, c.value, 1 }));
        bandShelf.copyParamsFrom (&lowShelf);
        EXPECT_DOUBLE_EQ (bandShelf.getParam (2), c.expected);
        // bandShelf held 2.5 from the earlier copy but reads 1 here, so unmatched parameters are
        // reset to their default and do not keep their old value.
        EXPECT_DOUBLE_EQ (bandShelf.getParam (3), 1.0); // slope is not bandwidth
    }

    // Q is clamped to 2^-4 .. 2^4.
    FilterDesign<D::AllPass, 1> allPass;
    for (Case c : { Case { 100, 16 }, Case { 0.01, 0.0625 }, Case { 0.7, 0.7 } })
    {
        lowPass.setParams (values ({ 44100, 1000, c.value }));
        allPass.copyParamsFrom (&lowPass);
        EXPECT_DOUBLE_EQ (allPass.getParam (2), c.expected);
    }

    // Frequency and sample rate clamp as well; the lower frequency bound is the descriptor's
    // toNativeValue(0), a hair above 10.
    lowPass.setParams (values ({ 500, 1, 1 }));
    allPass.copyParamsFrom (&lowPass);
    // A sample rate of 500 rises to the 11025 minimum, and a frequency of 1 rises to about 10.
    EXPECT_DOUBLE_EQ (allPass.getParam (0), 11025);
    EXPECT_NEAR (allPass.getParam (1), 10.0, 1e-12);
    EXPECT_GE (allPass.getParam (1), 10.0);
    lowPass.setParams (values ({ 400000, 30000, 1 }));
    allPass.copyParamsFrom (&lowPass);
    // The upper ends clamp in the same way: 192000 for the sample rate and 22040 for the
    // frequency.
    EXPECT_DOUBLE_EQ (allPass.getParam (0), 192000);
    EXPECT_NEAR (allPass.getParam (1), 22040, 1e-9);

    // Entries beyond the count are zero after a copy.
    lowPass.setParams (values ({ 44100, 1000, 1, 5, 6, 7, 8, 9 }));
    allPass.copyParamsFrom (&lowPass);
    // Slots 3 to 7 are checked, so ParamValues holds at least eight entries, and the source's 5 to
    // 9 do not carry over.
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ (allPass.getParam (i), 0.0);
}

TEST (FilterParamsTest, SetParamByIdAndSetParam)
{
    CountingFilter<D::BandShelf> f;
    f.copyParamsFrom (nullptr);
    // The design call from the default copy is not counted.
    f.designs = 0;

    // Id 7 has no descriptor; q is not a band shelf parameter.
    f.setParamById (7, 123);
    f.setParamById (q, 123);
    // Neither an unknown id nor an id the design lacks triggers a design or changes a value.
    EXPECT_EQ (f.designs, 0);
    EXPECT_EQ (f.getParams(), values ({ 44100, 2000, -6, 1 }));

    // 100 octaves lies far past the bandwidth descriptor's top of 16, yet it is stored as given.
    f.setParamById (bandwidth, 100); // not clamped
    EXPECT_EQ (f.designs, 1);
    EXPECT_EQ (f.getParam (3), 100);

    // The count is now 2.
    f.setParamById (sampleRate, 96000);
    EXPECT_EQ (f.getParam (0), 96000);

    // setParam re-designs every time, even with an unchanged value.
    f.setParam (1, 2000);
    f.setParam (1, 2000);
    // Two more calls to setParam bring the count from 2 to 4.
    EXPECT_EQ (f.designs, 4);

    f.setParams (values ({ 48000, 1000, 6, 2 }));
    // setParams re-designs once for the whole set.
    EXPECT_EQ (f.designs, 5);
    // A peaking filter shows its full gain at the centre.
    EXPECT_NEAR (std::abs (f.getResponse (1000.0 / 48000)), std::pow (10.0, 6.0 / 20), 1e-12);
}

} // namespace ParamsTestCases
