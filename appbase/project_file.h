#pragma once
// The project description "project.zqp" (root attribute "ver", one `project`
// element with abstract, configure, norvinfo and index) and its player copy
// "project.xml" without the `project` level.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "appbase/project_index.h"
#include "plat/xml/xml_document.h"

namespace appbase {
class OlderProjectFile;
}

class CProjectFile {
 public:
  std::string version;
  std::string title;
  std::string Author;
  std::string Manager;
  std::string company;
  std::string Category;
  std::string Keywords;
  std::string Comments;
  std::string AudioBitRate;
  std::string VideoBitRate;
  std::string videoSize;
  std::string VideoPreview;
  std::string MaxScreenSize;
  std::string ScreenName;  // plain text; "&H" encoded only in the file
  std::string template_;   // element `template`
  std::string PhotoSize;
  std::string PhotoFile;
  std::string SoundVolume;
  std::string SoundFile;
  std::string ShowCursor;
  std::string RealCursor;
  std::string NorvServerUrl;
  std::string NorvServerFolderID;
  std::string NorvServerContentID;
  std::vector<CIndexItem> IndexItem;  // entry n is IndexItem[n - 1]
  std::string IndexType;
  // Save drops entries at or beyond the duration while this is set.
  bool CheckIndexPos = true;

  // The duration in ms; 0 while the project has no duration text.
  int64_t duration() const;
  bool HasDuration() const;
  void set_duration(int64_t ms);
  const std::string& DurationText() const { return m_duration; }

  // False without a message for a missing file or a format version other
  // than 8; a missing or bad value asks whether to skip it (Cancel: False).
  // Saves at once when a value was repaired or skipped.
  bool Load(std::string_view file);
  // Inserts before entry iBefore when 1 <= iBefore <= count, else appends.
  int AddIndex(std::string_view strTitle, std::string_view strPos, std::string_view strDate,
               std::string_view strUrl, std::string_view strLen, std::string_view strEnd, bool bSelected,
               int iBefore);
  // Entry row (1-based); -99 removes all.  Out-of-range rows change nothing.
  int RemoveIndex(int row);
  void SetTitle(int row, std::string_view strTitle);
  // Title, pos and date of the last entry, and its URL when strUrl is not
  // empty; the last three arguments are not used.
  void SetLastItem(std::string_view strTitle, std::string_view strPos, std::string_view strDate,
                   std::string_view strUrl, std::string_view strLen, std::string_view strEnd, bool bSelected);
  // Writes the fields into the document and the document to fileName (""
  // = the loaded file) through "<fileName>.tmp", renamed over it once it
  // parses.  False after a message when it could not be written.
  bool Save(std::string_view fileName);
  // The player copy without the `project` level; the document in memory
  // keeps its `project` level.
  bool SaveToXml(std::string_view fileName);

  const std::string& FileName() const { return m_fileName; }
  const plat::XmlDocument& Document() const { return m_xmlDoc; }

 private:
  // The older editions' files fill this model and are written by its writer.
  friend class appbase::OlderProjectFile;

  // The values a write puts into the document; the others keep the text the
  // document has.
  struct Written {
    bool realCursor = true;
    bool audioBitrate = true;
    bool screenSize = true;
    bool screenNameAndServer = true;  // screen name and upload target
  };

  bool WriteDocument(const Written& values);
  bool WriteFormatted(const std::string& fileName, bool flatten, bool lineAfterDeclaration = true);

  std::string m_duration;
  std::string m_fileName;
  plat::XmlDocument m_xmlDoc;
};

namespace modGlobal {

// The program's one project object, made on first use.
CProjectFile& CurrentProject();

}  // namespace modGlobal
