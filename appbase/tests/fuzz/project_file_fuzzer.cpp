// A project from outside: a ".qvm" whose embedded blocks are taken out as
// the editors take them, or a "project.zqp" on its own, read by the project
// loader with each question answered OK or Cancel.  No crash, no hang, and
// nothing written outside the project's own folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "appbase/project_file.h"
#include "core/format/media_exports.h"
#include "plat/ui/dialogs.h"

namespace {

std::string Folder() {
  static std::string dir = [] {
    char t[] = "/tmp/projectfuzzXXXXXX";
    const char* d = ::mkdtemp(t);
    if (!d) std::abort();
    return std::string(d);
  }();
  return dir;
}

bool Write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The last byte picks the answer, so that a media file seed stays whole.
  const int answer = data[size - 1] % 2 == 0 ? ui::vbOK : ui::vbCancel;
  ui::SetDialogScript([answer](const ui::DialogRequest&) {
    ui::DialogAnswer a;
    a.result = answer;
    return a;
  });
  const std::string dir = Folder() + "/p";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  const std::string media = dir + "/course.qvm", project = dir + "/project.zqp";
  if (!Write(media, data, size)) return 0;
  // A media file gives up its embedded project; anything else is one.
  if (GetExtendDataFromProject(media.c_str(), project.c_str(), (dir + "/cursor.bin").c_str(),
                               (dir + "/photo.jpg").c_str(), (dir + "/points.txt").c_str()) != 1)
    std::filesystem::copy_file(media, project, std::filesystem::copy_options::overwrite_existing, ec);
  CProjectFile p;
  if (p.Load(project)) {
    (void)p.duration();
    (void)p.SaveToXml(dir + "/project.xml");
  }
  // Whatever it names, the project stays in its folder.
  for (const auto& e : std::filesystem::directory_iterator(Folder()))
    if (e.path().filename() != "p") std::abort();
  return 0;
}
