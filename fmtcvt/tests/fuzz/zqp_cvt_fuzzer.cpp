// libFuzzer target: an older edition's "project.zqp" (5, 6 or 7) read into
// the project model by each edition's loader (as the converter does) and, when
// it loads, written as a current project file from the installation's
// "default.zqp".  The loaders' reports are answered by the dialog script.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "appbase/older_project_file.h"
#include "plat/base/paths.h"
#include "plat/ui/app.h"
#include "plat/ui/dialogs.h"

namespace {

std::string TempName(const char* what) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/zqp_cvt_fuzz_" + std::to_string(getpid()) + what;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    ui::EnsureApplication();
    ui::SetDialogScript([](const ui::DialogRequest&) { return ui::DialogAnswer{}; });
    plat::OverrideProgramFolder(BRV_DATA_DIR);
    return true;
  }();
  (void)ready;
  static const std::string source = TempName(".zqp"), target = TempName(".new.zqp");
  FILE* f = std::fopen(source.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (int edition : {5, 6, 7}) {
    CProjectFile p;
    appbase::OlderProjectFile older(p);
    const bool loaded = edition == 5   ? older.Load_B5(source)
                        : edition == 6 ? older.Load_B6(source)
                                       : older.Load_Q7(source);
    if (!loaded) continue;
    p.duration();
    p.AddIndex("----", "0", "", "", "", "", false, 1);
    if (p.IndexItem.size() > 1) p.SetTitle(2, "t");
    older.Save(target);
    older.SaveToXml(target + ".xml");
  }
  return 0;
}
