// Seeds for the project fuzzer: a short ".qvm" with its project, cursor and
// photo embedded, into the folder named on the command line.
#include <cstdio>
#include <string>

#include "media_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string project =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root ver=\"8\"><project><abstract><title>Week 1</title>"
      "<duration>1000</duration></abstract><configure><photoFile>photo.jpg</photoFile></configure>"
      "<index type=\"0\"><item><title>Start</title><pos>0</pos></item></index></project></root>\n";
  zqtest::MediaBuilder b(64, 48);
  b.KeyFrame(0).Audio(0).Audio(64).Frame(128, 0, 0, 15, 15).Audio(128);
  b.Extend(project, std::string(64, 'c'), std::string("\xFF\xD8\xFF\xE0photo", 9));
  return b.WriteTo(std::string(argv[1]) + "/course.qvm") ? 0 : 1;
}
