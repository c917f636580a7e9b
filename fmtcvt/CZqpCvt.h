#pragma once
// The converter's project model: reads "project.zqp" of an edition-5, 6 or
// 7 project folder, brings a few values into the current format's ranges
// and writes a current project file that starts from the program's
// "default.zqp".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "appbase/project_index.h"
#include "plat/xml/xml_document.h"

class CZqpCvt {
 public:
  std::string version;
  std::string title;
  std::string Author;
  std::string Manager;
  std::string Company;
  std::string Category;
  std::string Keywords;
  std::string Comments;
  std::string AudioSampleRate;
  std::string AudioBitrate;
  std::string VideoBitRate;
  std::string videoSize;
  std::string VideoPreview;
  std::string MaxScreenSize;
  std::string template_;  // element `template`
  std::string PhotoSize;
  std::string PhotoFile;
  std::string SoundVolume;
  std::string SoundFile;
  std::string ShowCursor;
  std::vector<CIndexItem> IndexItem;  // entry n is IndexItem[n - 1]
  std::string IndexType;
  bool CheckIndexPos = true;

  // False without a message when the file is missing; False after a report
  // titled with the loader's name when it is incomplete or malformed.
  bool Load_B5(std::string_view file) { return Load(file, 5); }
  bool Load_B6(std::string_view file) { return Load(file, 6); }
  bool Load_Q7(std::string_view file) { return Load(file, 7); }
  // The current format from <program folder>/default.zqp with the values
  // above; "" = the file last loaded.  True only when fileName holds the
  // new file.
  bool Save(std::string_view fileName);
  // The loaded document itself, without its `project` level.
  bool SaveToXml(std::string_view fileName);

  // Inserts before entry iBefore when 1 <= iBefore <= count, else appends;
  // the count of entries after it.
  int AddIndex(std::string_view strTitle, std::string_view strPos, std::string_view strDate,
               std::string_view strUrl, std::string_view strLen, std::string_view strEnd, bool bSelected,
               int iBefore);
  // Entry row (1-based); -99 removes all.
  int RemoveIndex(int row);
  void SetTitle(int row, std::string_view strTitle);
  void SetLastItem(std::string_view strTitle, std::string_view strPos, std::string_view strDate,
                   std::string_view strUrl);
  int64_t duration() const;
  void set_duration(int64_t ms);
  const std::string& DurationText() const { return m_duration; }
  const plat::XmlDocument& Document() const { return m_xmlDoc; }

 private:
  bool Load(std::string_view file, int edition);
  bool Write(std::string_view fileName, bool fromTemplate);

  std::string m_duration;
  std::string m_fileName;
  plat::XmlDocument m_xmlDoc;
};
