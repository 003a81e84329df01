/*
 * Tests CustomPlayHead, an AudioPlayHead that reports its own position and can either copy a
 * host's position or free-run from block sizes and sample rates. A fresh head reports 120 BPM,
 * 4/4, playing, quarter-note position 0 and 30 fps, with no sample or seconds time. followHost
 * copies most fields from a host but keeps tempo, signature and quarter-note position when the
 * host leaves them out. advancePlayHead moves the musical position and times on by each block.
 */
#include <gtest/gtest.h>

#include "core/CustomPlayHead.h"

namespace PlayHeadTestCases
{

namespace
{
    using PositionInfo = juce::AudioPlayHead::PositionInfo;

    // getPosition hands back whatever info holds, so leaving info empty makes this host report no
    // position at all.
    struct FakeHost : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        juce::Optional<PositionInfo> info;
    };
} // namespace

TEST (PlayHead, StartsAt120In44Playing)
{
    CustomPlayHead head;
    // The Optional is dereferenced unchecked, so a fresh head must already report a position.
    const auto p = *head.getPosition();
    EXPECT_EQ (getHostBpm (p), 120.0);
    EXPECT_EQ (getBeatsPerBar (p), 4);
    EXPECT_TRUE (p.getIsPlaying());
    EXPECT_EQ (*p.getPpqPosition(), 0.0);
    EXPECT_EQ (p.getFrameRate()->getBaseRate(), 30);
    // Sample and seconds times only appear once the head has been advanced or has copied them from
    // a host.
    EXPECT_FALSE (p.getTimeInSamples().hasValue());
    EXPECT_FALSE (p.getTimeInSeconds().hasValue());
}

TEST (PlayHead, CopiesTheHostPosition)
{
    CustomPlayHead head;
    FakeHost host;

    // A null host or a host without a position changes nothing.
    head.followHost (nullptr);
    // host.info is still empty here, so nothing is copied and the default tempo of 120 survives.
    head.followHost (&host);
    EXPECT_EQ (*head.getPositionInfo().getBpm(), 120.0);

    PositionInfo full;
    full.setBpm (97.5);
    full.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
    full.setIsPlaying (false);
    full.setIsRecording (true);
    full.setIsLooping (true);
    full.setPpqPosition (12.5);
    full.setPpqPositionOfLastBarStart (10.5);
    full.setFrameRate (juce::AudioPlayHead::FrameRate().withBaseRate (25));
    full.setTimeInSeconds (3.25);
    full.setTimeInSamples (143325);
    full.setBarCount (4);
    // Bar count and host time are set here yet are expected absent below, so followHost does not
    // carry those two fields over.
    full.setHostTimeNs (99u);
    host.info = full;
    head.followHost (&host);

    auto p = head.getPositionInfo();
    EXPECT_EQ (getHostBpm (p), 97.5);
    EXPECT_EQ (getBeatsPerBar (p), 7);
    EXPECT_FALSE (p.getIsPlaying());
    EXPECT_TRUE (p.getIsRecording());
    EXPECT_TRUE (p.getIsLooping());
    EXPECT_EQ (*p.getPpqPosition(), 12.5);
    // getLastPpq tracks the quarter-note position that was just copied.
    EXPECT_EQ (head.getLastPpq(), 12.5);
    EXPECT_EQ (*p.getPpqPositionOfLastBarStart(), 10.5);
    EXPECT_EQ (p.getFrameRate()->getBaseRate(), 25);
    EXPECT_EQ (*p.getTimeInSeconds(), 3.25);
    EXPECT_EQ (*p.getTimeInSamples(), 143325);
    EXPECT_FALSE (p.getBarCount().hasValue());
    EXPECT_FALSE (p.getHostTimeNs().hasValue());

    // A sparse host position: tempo, signature and quarter-note position are kept, the bar start
    // falls back to 0, and frame rate and times become absent.
    PositionInfo sparse;
    // Only the playing flag is set: recording and looping are expected false afterwards, so the
    // flags are copied as given, while absent tempo, signature and position keep their earlier
    // values.
    sparse.setIsPlaying (true);
    host.info = sparse;
    head.followHost (&host);

    p = head.getPositionInfo();
    EXPECT_EQ (getHostBpm (p), 97.5);
    EXPECT_EQ (getBeatsPerBar (p), 7);
    EXPECT_TRUE (p.getIsPlaying());
    EXPECT_FALSE (p.getIsRecording());
    EXPECT_FALSE (p.getIsLooping());
    EXPECT_EQ (*p.getPpqPosition(), 12.5);
    EXPECT_EQ (*p.getPpqPositionOfLastBarStart(), 0.0);
    EXPECT_FALSE (p.getFrameRate().hasValue());
    EXPECT_FALSE (p.getTimeInSeconds().hasValue());
    EXPECT_FALSE (p.getTimeInSamples().hasValue());
}

TEST (PlayHead, HostWithoutTempoKeeps120)
{
    CustomPlayHead head;
    FakeHost host;
    // An empty PositionInfo differs from an empty Optional: the host reports a position, but it
    // holds no tempo, so the defaults remain.
    host.info = PositionInfo {};
    head.followHost (&host);
    EXPECT_EQ (getHostBpm (head.getPositionInfo()), 120.0);
    EXPECT_EQ (getBeatsPerBar (head.getPositionInfo()), 4);
    EXPECT_EQ (*head.getPositionInfo().getPpqPosition(), 0.0);
}

TEST (PlayHead, FreeRunsAt120In44)
{
    struct Case
    {
        int blockSize;
        float sampleRate;
        int blocks;
        double expectedPpq;
        double expectedSeconds;
    };

    // At 120 BPM two quarter notes pass each second: 44100 samples at 44100 Hz is 1 s, giving 2.0;
    // 512 × 375 = 192000 samples at 48000 Hz is 4 s, giving 8.0.
    const Case cases[] = {
        { 44100, 44100.0f, 1, 2.0, 1.0 },
        { 441, 44100.0f, 100, 2.0, 1.0 },
        { 512, 48000.0f, 375, 8.0, 4.0 },
    };

    for (const auto& c : cases)
    {
        CustomPlayHead head;
        for (int i = 0; i < c.blocks; ++i)
            head.advancePlayHead (c.blockSize, c.sampleRate);

        const auto p = *head.getPosition();
        // The tolerance leaves room for rounding that builds up over hundreds of small blocks.
        EXPECT_NEAR (*p.getPpqPosition(), c.expectedPpq, 1.0e-4) << c.blockSize;
        EXPECT_NEAR (*p.getTimeInSeconds(), c.expectedSeconds, 1.0e-6) << c.blockSize;
        // Sample time must be the exact integer sum of all block sizes.
        EXPECT_EQ (*p.getTimeInSamples(), (juce::int64) c.blockSize * c.blocks);
        EXPECT_TRUE (p.getIsPlaying());
        EXPECT_EQ (getHostBpm (p), 120.0);
    }
}

TEST (PlayHead, FreeRunFollowsTempoAndBars)
{
    CustomPlayHead head;
    // setBpm returns the tempo it applied.
    EXPECT_EQ (head.setBpm (60.0f), 60.0);

    head.advancePlayHead (44100, 44100.0f);
    // At 60 BPM one second of samples is exactly one quarter note.
    EXPECT_NEAR (*head.getPositionInfo().getPpqPosition(), 1.0, 1.0e-5);
    EXPECT_EQ (*head.getPositionInfo().getPpqPositionOfLastBarStart(), 0.0);

    // Eight more one-second blocks bring the position to 9; 4/4 bars start at 0, 4 and 8, so the
    // last bar start is 8.
    for (int i = 0; i < 8; ++i)
        head.advancePlayHead (44100, 44100.0f);
    // 9 quarter notes in: the third bar of 4/4 started at 8.
    EXPECT_NEAR (*head.getPositionInfo().getPpqPositionOfLastBarStart(), 8.0, 1.0e-4);

    // A zero sample rate leaves the time in seconds and the musical position alone.
    const double seconds = *head.getPositionInfo().getTimeInSeconds();
    const double ppq = *head.getPositionInfo().getPpqPosition();
    // With a zero rate the seconds would be a division by zero, so nothing may move.
    head.advancePlayHead (512, 0.0f);
    EXPECT_EQ (*head.getPositionInfo().getTimeInSeconds(), seconds);
    EXPECT_EQ (*head.getPositionInfo().getPpqPosition(), ppq);
}

} // namespace PlayHeadTestCases
