/*
 * Maps the auto filter's type numbers 1 to 9 onto RBJ design classes and builds either a gliding
 * filter (direct form I, one or two channels) or a plain one-channel filter (direct form II)
 * through two small templates. Both factories and kindOf's table share one numbering, and the
 * table is indexed by type minus one, so a type added in one place must be added in all three,
 * with numTypes raised to match. indexOfId finds a parameter by its id rather than its position,
 * so callers work with any design.
 */
#include "modules/autofilter/AutoFilterDesigns.h"

#include "dsp/RBJ.h"
#include "dsp/SmoothedFilterDesign.h"

namespace AutoFilterDesigns
{
    namespace
    {
        template <class Design>
        std::unique_ptr<Dsp::Filter> gliding (int channels, int transition)
        {
            // Any channel count other than 1 gets the two-channel filter, so 0 or 3 channels also
            // give a stereo one.
            if (channels == 1)
                return std::make_unique<Dsp::SmoothedFilterDesign<Design, 1, Dsp::DirectFormI>> (transition);
            return std::make_unique<Dsp::SmoothedFilterDesign<Design, 2, Dsp::DirectFormI>> (transition);
        }

        template <class Design>
        std::unique_ptr<Dsp::Filter> plain()
        {
            return std::make_unique<Dsp::FilterDesign<Design, 1, Dsp::DirectFormII>>();
        }
    } // namespace

    std::unique_ptr<Dsp::Filter> makeGliding (int type, int numChannels, int transitionSamples)
    {
        using namespace Dsp::RBJ::Design;

        switch (type)
        {
            case 1: return gliding<LowPass> (numChannels, transitionSamples);
            case 2: return gliding<HighPass> (numChannels, transitionSamples);
            case 3: return gliding<BandPass1> (numChannels, transitionSamples);
            case 4: return gliding<BandPass2> (numChannels, transitionSamples);
            case 5: return gliding<BandStop> (numChannels, transitionSamples);
            case 6: return gliding<LowShelf> (numChannels, transitionSamples);
            case 7: return gliding<HighShelf> (numChannels, transitionSamples);
            case 8: return gliding<BandShelf> (numChannels, transitionSamples);
            case 9: return gliding<AllPass> (numChannels, transitionSamples);
            // Type 0 or anything above 9 returns null; setFilterType tests for this to keep its
            // current design.
            default: return {};
        }
    }

    std::unique_ptr<Dsp::Filter> makePlain (int type)
    {
        using namespace Dsp::RBJ::Design;

        switch (type)
        {
            case 1: return plain<LowPass>();
            case 2: return plain<HighPass>();
            case 3: return plain<BandPass1>();
            case 4: return plain<BandPass2>();
            case 5: return plain<BandStop>();
            case 6: return plain<LowShelf>();
            case 7: return plain<HighShelf>();
            case 8: return plain<BandShelf>();
            case 9: return plain<AllPass>();
            default: return {};
        }
    }

    int kindOf (int type) noexcept
    {
        static constexpr int kinds[] = { Dsp::lowPass, Dsp::highPass, Dsp::bandPass, Dsp::bandPass, Dsp::bandStop,
                                         Dsp::lowShelf, Dsp::highShelf, Dsp::bandShelf, Dsp::allPass };
        // Example: type 3 reads kinds[2], band-pass, and type 4 reads the same kind because both
        // are band-pass designs. A type outside 1..9 returns -1 before the table is indexed.
        return type >= 1 && type <= numTypes ? kinds[type - 1] : -1;
    }

    int indexOfId (const Dsp::Filter& filter, int id)
    {
        for (int i = 0; i < filter.getNumParams(); ++i)
            if (filter.getParamInfo (i).id == id)
                return i;
        // Also reached at once when the filter has no parameters.
        return -1;
    }
} // namespace AutoFilterDesigns
