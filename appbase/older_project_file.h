#pragma once
// The project files of the editions before the current one (5, 6 and 7),
// which only the format converter reads: one loader per edition fills the
// project model, and Save writes the current file they become from the
// program's "default.zqp" through the model's writer.
#include <string>
#include <string_view>

#include "appbase/project_file.h"

namespace appbase {

class OlderProjectFile {
 public:
  // Over a project model that outlives this object.
  explicit OlderProjectFile(CProjectFile& project) : project_(project) {}

  // The older file's audio sample rate, which the model has no field for;
  // Save writes it.
  std::string AudioSampleRate;

  // The fields of the model an older edition holds, its document the older
  // file (a missing `showcursor` added); the model's fields of the current
  // edition alone (real cursor, screen name, upload target) and, for
  // edition 5, MaxScreenSize keep their values.  False without a message
  // when the file is missing; False after a report titled with the loader's
  // name when it is incomplete or malformed.
  bool Load_B5(std::string_view file) { return Load(file, 5); }
  bool Load_B6(std::string_view file) { return Load(file, 6); }
  bool Load_Q7(std::string_view file) { return Load(file, 7); }
  // The current format: <program folder>/default.zqp becomes the model's
  // document and takes the values an older edition has, the rest keeping
  // the template's; "" = the file last loaded.  True only when fileName
  // holds the new file.
  bool Save(std::string_view fileName);
  // The loaded document itself, without its `project` level.
  bool SaveToXml(std::string_view fileName);

  CProjectFile& Project() const { return project_; }

 private:
  bool Load(std::string_view file, int edition);
  bool Write(std::string_view fileName, bool fromTemplate);

  CProjectFile& project_;
};

}  // namespace appbase
