// A recording's two files as the user finds them on disk: the data file takes its name
// only once its header and reference sweep are in it, so a kill at any moment never
// leaves one that cannot be reviewed, and both files get the permissions the umask
// leaves, as every file the program writes.

#include "app/mainwindow/RecordingSide.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "tests/support/InstrumentSimulator.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/TempDir.h"
#include "voltammetry/GapAnnotationQueue.h"
#include "voltammetry/LiveSweepIntake.h"
#include "voltammetry/SweepProcessor.h"
#include "voltammetry/k6230.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include <sys/stat.h>

namespace {

using fscv::test::InstrumentSimulator;

mode_t ModeOf(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class RecordingFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedMask = ::umask(027);
        m_Instrument.AddListener(&m_Intake, "ALL"); // the sweeps reach the intake
        m_Instrument.SetCycleCount(20);
        ASSERT_TRUE(m_Intake.PrepareAcquisition()) << m_Intake.GetLastError();
    }
    void TearDown() override
    {
        m_Instrument.RemoveListener(&m_Intake);
        ::umask(m_SavedMask);
    }

    void Feed(uint8_t cycleId)
    {
        const std::vector<uint8_t> frame = InstrumentSimulator::BuildFrame(cycleId, 818);
        m_Instrument.AppendReceivedBytes(frame.data(), uint32_t(frame.size()));
    }

    mode_t m_SavedMask = 022;
    fscv::test::TempDir m_Dir;
    fscv::test::MessageBoxCatcher m_Boxes;
    k6230 m_Instrument;
    SweepProcessor m_Processor;
    LiveSweepIntake m_Intake{m_Instrument, m_Processor};
    GapAnnotationQueue m_Gaps;
    RecordingSide m_Recording{m_Instrument, m_Processor, m_Intake, m_Gaps};
};

} // namespace

TEST_F(RecordingFiles, TheDataFileAppearsOnlyWithTheRunsHeaderAndReferenceSweep)
{
    const std::string path = m_Dir.File("run.fscv");
    // The files are open and the database is there, the sweeps not yet written: a
    // kill now leaves nothing under the data file's name (no file of Create's
    // defaults without a reference sweep).
    ASSERT_TRUE(m_Recording.OpenRecordingFiles(wxString::FromUTF8(path)));
    EXPECT_FALSE(wxFileName::FileExists(path));
    EXPECT_TRUE(wxFileName::FileExists(path + ".db3"));

    ASSERT_TRUE(m_Recording.StartRecordingTo(wxString::FromUTF8(path)));
    EXPECT_TRUE(m_Boxes.boxes.empty()) << m_Boxes.boxes.front().message;
    // The name comes once the first sweep's thread has synced the file.
    EXPECT_FALSE(wxFileName::FileExists(path));
    Feed(1);
    const k6230SweepSettings sweep = m_Instrument.GetSweepSettings();
    const double period = (sweep.sweep_trigger + sweep.sweep_trigger_10us * 0.01) * 0.001;
    {
        // Whole from the moment it has its name: the run's header and reference sweep.
        FSCV_BinaryFile file;
        ASSERT_TRUE(file.OpenForReading(path)) << file.GetLastError();
        EXPECT_EQ(file.GetRecordCount(), 1u);
        EXPECT_EQ(file.GetSamplesPerSweep(), uint32_t(sweep.sample_value));
        EXPECT_FLOAT_EQ(file.GetLowPotential(), float(sweep.low_voltage));
        EXPECT_FLOAT_EQ(file.GetHighPotential(), float(sweep.high_voltage));
        EXPECT_FLOAT_EQ(file.GetScanRate(), float(sweep.desired_slope));
        EXPECT_NEAR(file.GetSweepPeriod(), period, 1e-6);
        ComplexArray reference;
        ASSERT_TRUE(file.ReadWaveform(reference));
        rzMutexLocker lock(m_Processor.GetLock());
        const ComplexArray& axis = m_Processor.GetTriangleAxis();
        ASSERT_EQ(reference.GetCount(), axis.GetCount());
        for (uint32_t k = 0; k < axis.GetCount(); ++k)
            ASSERT_EQ(reference.Get(k).re, double(float(axis.Get(k).re))) << k;
    }
    for (uint8_t id = 2; id <= 3; ++id)
        Feed(id);
    EXPECT_TRUE(m_Recording.StopRecording().empty());

    FSCV_BinaryFile file;
    ASSERT_TRUE(file.OpenForReading(path)) << file.GetLastError();
    EXPECT_EQ(file.GetRecordCount(), 3u);
    // The data file and its database alike: what the umask (027 here) leaves.
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(ModeOf(path + ".db3"), 0640u);
    wxArrayString left;
    wxDir::GetAllFiles(wxString::FromUTF8(m_Dir.Path()), &left);
    EXPECT_EQ(left.GetCount(), 2u) << "no file beside the recording and its database";
}
