#include "recording/options/audio_test.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "appbase/bindings/core_library.h"
#include "appbase/time_text.h"
#include "plat/base/paths.h"

namespace recorder {

AudioTest::AudioTest(const Controls& c, std::function<void(bool)> lock) : c_(c), lock_(std::move(lock)) {
  c_.tmrGetRecTime->OnTimer = [this] { tmrGetRecTime_Timer(); };
  c_.tmrGetPlayTime->OnTimer = [this] { tmrGetPlayTime_Timer(); };
  c_.cmdRecord->OnClick = [this] { cmdRecord_Click(); };
  c_.cmdStopRecord->OnClick = [this] { cmdStopRecord_Click(); };
  c_.cmdPlay->OnClick = [this] { cmdPlay_Click(); };
  c_.cmdStop->OnClick = [this] { cmdStop_Click(); };
}

AudioTest::~AudioTest() { DeleteTestFile(); }

void AudioTest::StackButtons() {
  c_.cmdStopRecord->move(c_.cmdRecord->pos());
  c_.cmdStop->move(c_.cmdPlay->pos());
  c_.cmdStopRecord->hide();
  c_.cmdStop->hide();
  c_.cmdPlay->setEnabled(false);
}

bool AudioTest::MakeTestFile() {
  // A name of our own making in a shared folder could be taken over by a
  // link; mkstemp creates it exclusively.
  std::string pattern = plat::TempFolder() + "/brvtest.XXXXXX.raw";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  int fd = mkstemps(buf.data(), 4);
  if (fd < 0) return false;
  close(fd);
  testFile_ = buf.data();
  return true;
}

void AudioTest::cmdRecord_Click() {
  c_.cmdRecord->hide();
  c_.cmdStopRecord->show();
  if (testFile_.empty()) MakeTestFile();
  const bindings::CoreLibrary& core = bindings::CoreLib();
  if (core.StartTestRecordAudio && !testFile_.empty()) core.StartTestRecordAudio(testFile_.c_str());
  lock_(false);
  c_.cmdPlay->setEnabled(false);
  c_.tmrGetRecTime->SetEnabled(true);
}

void AudioTest::cmdStopRecord_Click() {
  c_.cmdRecord->show();
  c_.cmdStopRecord->hide();
  if (bindings::CoreLib().StopTestRecordAudio) bindings::CoreLib().StopTestRecordAudio();
  if (!testFile_.empty()) c_.cmdPlay->setEnabled(true);
  // The timers mark the test as running: the host unlocks only after it ended.
  c_.tmrGetRecTime->SetEnabled(false);
  lock_(true);
}

void AudioTest::cmdPlay_Click() {
  c_.cmdPlay->hide();
  c_.cmdStop->show();
  if (bindings::CoreLib().PlayTestAudio) bindings::CoreLib().PlayTestAudio(testFile_.c_str());
  lock_(false);
  c_.cmdRecord->setEnabled(false);
  c_.tmrGetPlayTime->SetEnabled(true);
}

void AudioTest::cmdStop_Click() {
  c_.cmdPlay->show();
  c_.cmdStop->hide();
  if (bindings::CoreLib().StopTestAudio) bindings::CoreLib().StopTestAudio();
  c_.tmrGetPlayTime->SetEnabled(false);
  lock_(true);
  c_.cmdRecord->setEnabled(true);
}

void AudioTest::tmrGetRecTime_Timer() {
  const int32_t ms = bindings::CoreLib().GetTestRecordTime ? bindings::CoreLib().GetTestRecordTime() : 0;
  c_.lTimeString->SetCaption(modGlobal::SecToTimeStr(static_cast<float>(ms) / 1000.0f));
}

void AudioTest::tmrGetPlayTime_Timer() {
  const int32_t t = bindings::CoreLib().GetPlayTestTime ? bindings::CoreLib().GetPlayTestTime() : -1;
  if (t < 0) {
    cmdStop_Click();
    return;
  }
  c_.lTimeString->SetCaption(modGlobal::SecToTimeStr(static_cast<float>(t) / 1000.0f));
}

bool AudioTest::Running() const { return c_.tmrGetRecTime->Enabled() || c_.tmrGetPlayTime->Enabled(); }

void AudioTest::DeleteTestFile() {
  if (testFile_.empty()) return;
  std::remove(testFile_.c_str());
  // The next showing makes a fresh file rather than recreating a known name.
  testFile_.clear();
}

}  // namespace recorder
