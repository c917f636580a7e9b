// Seeds for the recovery fuzzer, made by the real writer: a target that is
// an unfinished first piece, and an unfinished and a finished temporary
// piece (each behind the byte that picks its role), plus the finished target
// the pieces go into.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/engine/tests/leftover_fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Seed(const std::string& path, char role, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << role << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string out = argv[1];
  const fs::path work = fs::path(out) / "work";
  fs::remove_all(work);
  fs::create_directories(work);

  const std::string first = (work / "first.zq").string();
  enginetest::RecordKilled(first, 700);
  Seed(out + "/unfinished_target", '\0', Read(first));

  const std::string target = (work / "target.zq").string();
  enginetest::RecordFinished(target, 600);
  std::ofstream(out + "/../leftover_target.zq", std::ios::binary) << Read(target);
  Seed(out + "/finished_piece", '\1', Read(target));
  enginetest::RecordKilled(target, 500);
  Seed(out + "/unfinished_piece", '\1', Read(target + "._tmp/TMP0001.zq"));
  fs::remove_all(work);
  return 0;
}
