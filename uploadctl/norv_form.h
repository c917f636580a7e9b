#pragma once
// The content server's wire format: form parts, error replies, the parsing
// of extra parameters and post parameters, the URL tag in block replies.
// Pure functions; the workers in content_server.cpp put them together.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace uploadctl {

inline constexpr char kBoundary[] = "Et0edqqs7_Qs79=$";
inline constexpr char kFormContentType[] = "Content-Type: multipart/form-data; boundary=Et0edqqs7_Qs79=$";
inline constexpr size_t kPartBufferBytes = 512;  // one field part is built in this
inline constexpr size_t kFieldFixedBytes = 64;
inline constexpr size_t kMaxExtraPairs = 16;
inline constexpr size_t kMaxPostPairs = 9;
inline constexpr size_t kPostParamBytes = 127;
inline constexpr size_t kMaxUrlTag = 3;
inline constexpr size_t kUrlTagScan = 2048;

using Pair = std::pair<std::string, std::string>;

// One field part; false when name and value do not fit the part buffer.
bool AppendFieldPart(std::string& out, std::string_view name, std::string_view value);
// The header of the file part; the block's bytes follow it directly.
void AppendFilePartHeader(std::string& out);
// The closing delimiter, with its CR LF when a file part came before it.
void AppendClosing(std::string& out, bool afterFile);

// Roots of the error replies.
enum class ReplyRoot { GetFolder, GetVersion, Post, PutFile, PutFileBare };
std::string ErrorReply(ReplyRoot root, long code);

// Reply bytes as the control keeps them: a leading byte-order mark (first
// byte 0xEF) skips three bytes; what is not UTF-8 becomes U+FFFD.
std::string DecodeReply(std::string_view bytes);

// "name=value&name=value": empty pieces skipped, each split at its first
// "=".  False (code 666) for more than 16 pairs, a piece without "=", or a
// name or value longer than slotMax bytes.
bool ParseExtraParams(std::string_view text, size_t slotMax, std::vector<Pair>& out);

// Post parameters: "%3d" and "%26" stand for "=" and "&", spaces are
// dropped, "=" and "&" end slots; slot 2k is the name of pair k, 2k+1 its
// value.  False for more than 127 bytes, more than 9 pairs or a slot longer
// than slotMax bytes.
bool ParsePostParams(std::string_view text, size_t slotMax, std::vector<Pair>& out);

// The URL tag of a block reply: behind the first "<u" among the first 2048
// characters, five characters after the "<", up to the next "</".  False
// when there is none, or it is empty, longer than 3 characters or holds
// anything but letters, digits, "-", "_", "." and "~" (it goes into the
// next request's path).
bool FindUrlTag(std::string_view reply, std::string& tag);

// The URL argument: scheme (http or https, kept), host with its port, and
// the object path from the first "/" (empty when there is none).  False for
// anything else or when host or path is longer than maxLen characters.
struct ServerUrl {
  std::string scheme;
  std::string hostPort;  // host, and ":port" when the URL gave one
  std::string path;
  std::string Url(std::string_view objectPath) const;
};
bool SplitServerUrl(std::string_view url, size_t maxLen, ServerUrl& out);

// Session id of an upload: seconds since 1970, then two random numbers
// with 4 and 5 digits (the second version); the first version sends the
// seconds alone.
std::string MakeSessionId(bool withRandom);

}  // namespace uploadctl
