// The repair of a project index whose entries do not fall on key frames, as
// the opening runs it: build/bin/repair_index_bench [entries] (200000 when
// not given).  Prints the time of the repair and of the message it shows.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "appbase/globals.h"
#include "appbase/media_zq.h"
#include "appbase/project_file.h"
#include "media_builder.h"
#include "plat/base/file_io.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"
#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 200000;
  QApplication app(argc, argv);
  ui::EnsureApplication();
  testsupport::TempDir dir;
  modGlobal::ProjectFolder = dir.path();
  modGlobal::MediaFile = dir.File("media.zq");
  zqtest::RecordingLayout plan;
  plan.msPerKeyFrame = 1024;
  if (!zqtest::Recording(plan).WriteTo(modGlobal::MediaFile)) return 1;
  // Entries between the key frames at 0, 1024 and 2048, in order.
  std::string items;
  for (int i = 0; i < entries; ++i) {
    const int pos = 1 + static_cast<int>(int64_t{i} * 1022 / entries);
    items += "<item><title>t" + std::to_string(i) + "</title><recdate>d</recdate><pos>" + std::to_string(pos) +
             "</pos></item>";
  }
  const std::string zqp =
      "<?xml version=\"1.0\"?><zqproject ver=\"8.0\"><project><abstract><title>L</title>"
      "<author/><manager/><company/><category/><keywords/><comments/></abstract><configure><template>default</"
      "template><photo size=\"160x120\">photo.gif"
      "</photo><sound volume=\"3\"/><showcursor>1</showcursor><realcursor>0</realcursor><profile><audio>"
      "<bitrate>32</bitrate></audio><video><bitrate>96</bitrate><size/><preview>0</preview>"
      "</video><screen><size>64x48</size><name/></screen></profile></configure><index duration=\"00:03.072\" "
      "type=\"OL\"><item><title>A</title>"
      "<recdate>d</recdate><pos>0</pos></item>" +
      items + "</index></project></zqproject>";
  if (!plat::WriteFileAtomic(dir.File("project.zqp"), zqp)) return 1;
  size_t shownBytes = 0;
  ui::SetDialogScript([&](const ui::DialogRequest& r) {
    shownBytes += r.text.size();
    ui::DialogAnswer a;
    a.result = ui::vbOK;
    return a;
  });
  if (!modGlobal::CurrentProject().Load(dir.File("project.zqp"))) {
    std::fprintf(stderr, "the project does not load\n");
    return 1;
  }
  shownBytes = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = modMediaZq::RepairProjectIndex();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ui::SetDialogScript({});
  std::printf("repair of %d entries: %.2f s, %s, %zu entries left, message %zu bytes\n", entries, s,
              ok ? "repaired" : "failed", modGlobal::CurrentProject().IndexItem.size(), shownBytes);
  return ok ? 0 : 1;
}
