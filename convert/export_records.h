#pragma once
// How the exports walk a recording: a whole file up to its delimiter, a
// file cut short (its header claims more than is there) as far as it can be
// read.  What stopped the walk says whether the export reports damage.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "convert/media_index.h"
#include "core/format/record_reader.h"

namespace convert {

enum class RecordsEnd {
  Whole,    // the delimiter, or the records fill the file
  Cut,      // the file ends inside its records: the readable part is all
  Damaged,  // a record that breaks the format: what lies behind it is lost
};

// LoadMediaIndex, or for a file cut short the index as far as the file
// holds it (cut set).  Null when not even the header can be read.
std::unique_ptr<MediaIndex> LoadExportIndex(FILE* f);

// The walk over every record from the first; the limit is the file's size.
class ExportRecords {
 public:
  ExportRecords(FILE* f, int64_t fileSize, bool cut);
  bool Next(zq::RecordInfo& r) { return reader_.Next(r); }
  zq::RecordReader& reader() { return reader_; }
  uint64_t limit() const { return reader_.limit(); }
  // Once Next has returned false.
  RecordsEnd Ended() const;

 private:
  zq::RecordReader reader_;
  bool cut_;
};

}  // namespace convert
