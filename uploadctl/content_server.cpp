#include "content_server.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "net_exchange.h"
#include "norv_trace.h"
#include "uploadctl/norv_iface.h"

namespace uploadctl {
namespace {

using K = ExchangeResult::Kind;

bool StatusOk(const Flavour& f, long status) { return status == 200 || (f.v2 && status == 201); }

// A body made of a prefix, optional file data sent in pieces with a cancel
// check before each, and a suffix.
struct BodyStream {
  std::string prefix, suffix;
  const char* data = nullptr;
  size_t dataLen = 0;
  const std::atomic<int32_t>* cancel = nullptr;
  std::function<void(size_t dataWritten)> afterPiece;
  size_t pos = 0;

  int64_t Length() const { return static_cast<int64_t>(prefix.size() + dataLen + suffix.size()); }

  size_t Read(char* buf, size_t max) {
    if (pos < prefix.size()) {
      const size_t n = std::min(max, prefix.size() - pos);
      std::memcpy(buf, prefix.data() + pos, n);
      pos += n;
      return n;
    }
    const size_t inData = pos - prefix.size();
    if (inData < dataLen) {
      if (cancel && cancel->load()) return plat::net::kBodyAbort;
      const size_t n = std::min({max, kPieceSize, dataLen - inData});
      std::memcpy(buf, data + inData, n);
      pos += n;
      if (afterPiece) afterPiece(inData + n);
      return n;
    }
    const size_t inSuffix = pos - prefix.size() - dataLen;
    const size_t n = std::min(max, suffix.size() - inSuffix);
    std::memcpy(buf, suffix.data() + inSuffix, n);
    pos += n;
    return n;
  }
};

ExchangeResult Send(const ServerUrl& url, const std::string& object, bool form, BodyStream& body) {
  Exchange x;
  x.url = url.Url(object);
  if (form) {
    x.headers.push_back(kFormContentType);
  } else {
    x.headers.push_back("Content-Type:");  // the plain request names none
  }
  x.bodyLength = body.Length();
  if (body.dataLen > 0) x.minBytesPerSecond = 0;
  x.body = [&body](char* b, size_t m) { return body.Read(b, m); };
  if (body.cancel) x.abort = [c = body.cancel] { return c->load() != 0; };
  ExchangeResult r = RunExchange(x);
  if (r.kind == K::Replied || r.kind == K::SendFailed)
    NorvTrace("buffer size: %lld / %lld", static_cast<long long>(r.written), static_cast<long long>(x.bodyLength));
  return r;
}

bool AppendPairs(std::string& out, const std::vector<Pair>& pairs) {
  for (const auto& [n, v] : pairs)
    if (!AppendFieldPart(out, n, v)) return false;
  return true;
}

// Folder query, version queries and form post: one request, one reply,
// ended early when the control is released.
std::string RunSimple(const Flavour& f, const ServerCall& call, const std::atomic<int32_t>& closing) {
  ReplyRoot root = ReplyRoot::GetVersion;
  if (call.kind == ServerCall::Kind::Folder) root = ReplyRoot::GetFolder;
  if (call.kind == ServerCall::Kind::PostForm) root = ReplyRoot::Post;
  if (!call.accepted) return ErrorReply(root, 1001);

  std::vector<Pair> extra;
  if (f.v2 && (call.kind == ServerCall::Kind::Folder || call.kind == ServerCall::Kind::Version) &&
      !ParseExtraParams(call.exParam, f.slotMax, extra))
    return ErrorReply(root, 666);

  BodyStream body;
  body.cancel = &closing;
  bool fieldsFit = true;
  switch (call.kind) {
    case ServerCall::Kind::Folder:
      fieldsFit = AppendFieldPart(body.prefix, "account", call.account) &&
                  AppendFieldPart(body.prefix, "password", call.password) && AppendPairs(body.prefix, extra);
      AppendClosing(body.prefix, false);
      break;
    case ServerCall::Kind::Version:
      fieldsFit = AppendFieldPart(body.prefix, "account", call.account) &&
                  AppendFieldPart(body.prefix, "password", call.password) &&
                  AppendFieldPart(body.prefix, "folderID", call.folderId) &&
                  AppendFieldPart(body.prefix, "contentID", call.contentId) &&
                  AppendFieldPart(body.prefix, "ver", call.ver) && AppendPairs(body.prefix, extra);
      AppendClosing(body.prefix, false);
      break;
    case ServerCall::Kind::PostForm:
      fieldsFit = AppendPairs(body.prefix, call.postPairs);
      // With no pair the body stays empty, without a closing delimiter.
      if (!call.postPairs.empty()) AppendClosing(body.prefix, false);
      break;
    default:
      break;
  }
  if (!fieldsFit) return ErrorReply(root, 1001);

  const bool form = call.kind != ServerCall::Kind::PlainVersion;
  const ExchangeResult r = Send(call.url, call.url.path, form, body);
  switch (r.kind) {
    case K::OpenFailed:
      return ErrorReply(root, call.kind == ServerCall::Kind::Folder && f.v2 ? 0 : 1001);
    case K::Replied:
      return StatusOk(f, r.status) ? DecodeReply(r.body) : ErrorReply(root, r.status);
    default:
      return ErrorReply(root, 0);
  }
}

class Upload {
 public:
  Upload(const Flavour& f, const ServerCall& call, ControlShared& s) : f_(f), call_(call), s_(s) {}

  void Run() {
    if (!call_.accepted) {
      s_.SetResponse(ErrorReply(ReplyRoot::PutFileBare, 1001));
      return;
    }
    std::FILE* file = std::fopen(call_.filePath.c_str(), "rb");
    if (!file) {
      s_.SetResponse(ErrorReply(ReplyRoot::PutFile, 1002));
      return;
    }
    RunFile(file);
    std::fclose(file);
  }

 private:
  void RunFile(std::FILE* file) {
    if (f_.v2 && !ParseExtraParams(call_.exParam, f_.slotMax, extra_)) {
      s_.SetResponse(ErrorReply(ReplyRoot::PutFile, 666));
      return;
    }
    // The protocol counts the file size in 32 bits.
    if (std::fseek(file, 0, SEEK_END) != 0) return s_.SetResponse(ErrorReply(ReplyRoot::PutFile, 1002));
    const long long size = std::ftell(file);
    if (size < 0 || size > 0xFFFFFFFFll || std::fseek(file, 0, SEEK_SET) != 0)
      return s_.SetResponse(ErrorReply(ReplyRoot::PutFile, 1002));
    fileSize_ = static_cast<uint64_t>(size);
    sessId_ = MakeSessionId(f_.v2);
    tag_.clear();
    std::vector<char> buffer(kBlockSize);
    uint64_t sent = 0;
    int seqno = 0;
    do {
      size_t blockLen = kBlockSize;
      std::string finish;
      if (fileSize_ - sent <= blockLen) {
        blockLen = static_cast<size_t>(fileSize_ - sent);
        finish = "yes";
      }
      if (blockLen > 0 && std::fread(buffer.data(), 1, blockLen, file) != blockLen) {
        if (f_.v2) NorvTrace("New Error: ReadFile Error!");
        return;
      }
      bool ok = false;
      for (int attempt = 0; attempt < kAttempts && !ok && !s_.cancel.load(); ++attempt)
        ok = SendBlock(buffer.data(), blockLen, sent, seqno, finish);
      if (ok) ++seqno;
      if (s_.cancel.load()) {
        s_.SetResponse(ErrorReply(ReplyRoot::PutFile, 1004));
        SendCancel();
        return;
      }
      if (!ok) {
        if (f_.v2) NorvTrace("New Error: Post Request retry time > 3");
        return;
      }
      sent += blockLen;
      NorvTrace("file block upload %llu / %llu", static_cast<unsigned long long>(sent),
                static_cast<unsigned long long>(fileSize_));
    } while (sent < fileSize_);
  }

  // One attempt; the response takes its reply or error reply, except when
  // it was cancelled.
  bool SendBlock(const char* data, size_t len, uint64_t sentBefore, int seqno, const std::string& finish) {
    BodyStream body;
    bool fit = AppendFieldPart(body.prefix, "account", call_.account) &&
               AppendFieldPart(body.prefix, "password", call_.password) &&
               AppendFieldPart(body.prefix, "folderID", call_.folderId) &&
               AppendFieldPart(body.prefix, "contentID", call_.contentId) &&
               AppendFieldPart(body.prefix, "sessID", sessId_);
    if (f_.v2) fit = fit && AppendFieldPart(body.prefix, "seqno", std::to_string(seqno));
    fit = fit && AppendFieldPart(body.prefix, "sessFinish", finish);
    if (f_.v2) fit = fit && AppendFieldPart(body.prefix, "blockSize", std::to_string(len)) && AppendPairs(body.prefix, extra_);
    if (!fit) {
      s_.SetResponse(ErrorReply(ReplyRoot::PutFileBare, 1001));
      return false;
    }
    AppendFilePartHeader(body.prefix);
    AppendClosing(body.suffix, true);
    body.data = data;
    body.dataLen = len;
    body.cancel = &s_.cancel;
    body.afterPiece = [&](size_t written) {
      const uint64_t done = sentBefore + written;
      const int32_t percent = fileSize_ ? static_cast<int32_t>(done * 100 / fileSize_) : 100;
      if (s_.RaiseProgress(percent)) NorvTrace("file upload %i\n", percent);
    };
    const ExchangeResult r = Send(call_.url, call_.url.path + tag_ + "/", true, body);
    switch (r.kind) {
      case K::Aborted:
        return false;  // cancelled: the response is left alone
      case K::OpenFailed:
        s_.SetResponse(ErrorReply(ReplyRoot::PutFileBare, 1001));
        return false;
      case K::NotStarted:
        s_.SetResponse(ErrorReply(ReplyRoot::PutFileBare, 0));
        return false;
      case K::SendFailed:
        // The first version does not check the end of a request whose data
        // all went out: no readable status and no reply, a sent block.
        if (!f_.v2 && r.written == body.Length()) {
          if (finish.empty()) tag_.clear();
          s_.SetResponse(std::string());
          return true;
        }
        if (f_.v2) NorvTrace("httpEndRequest failed");
        s_.SetResponse(ErrorReply(ReplyRoot::PutFileBare, 1003));
        return false;
      case K::Replied:
        break;
    }
    if (!StatusOk(f_, r.status)) {
      s_.SetResponse(ErrorReply(ReplyRoot::PutFile, r.status));
      // The first version counts a refused block as sent and reads the tag
      // from the error reply, which has none.
      if (!f_.v2) {
        if (finish.empty()) tag_.clear();
        return true;
      }
      NorvTrace("GetContentLength Error");
      return false;  // refused: sent again, never counted
    }
    std::string reply = DecodeReply(r.body);
    if (len == 0 && fileSize_ == 0) s_.RaiseProgress(100);
    if (f_.v2 && reply.empty()) {
      NorvTrace("GetResponse Error");
      s_.SetResponse(ErrorReply(ReplyRoot::PutFileBare, 1003));
      return false;
    }
    bool ok = true;
    if (finish.empty()) {
      std::string tag;
      if (FindUrlTag(reply, tag)) {
        tag_ = tag;
      } else if (f_.v2) {
        NorvTrace("url tag is missing");
        ok = false;
      } else {
        tag_.clear();
      }
    }
    s_.SetResponse(std::move(reply));
    return ok;
  }

  void SendCancel() {
    BodyStream body;
    AppendFieldPart(body.prefix, "sessID", sessId_);
    AppendFieldPart(body.prefix, "sessFinish", "cancel");
    AppendClosing(body.prefix, false);
    const ExchangeResult r = Send(call_.url, call_.url.path + "/", true, body);
    if (r.kind == K::Replied && StatusOk(f_, r.status) && r.contentLength > 0) s_.SetResponse(DecodeReply(r.body));
  }

  const Flavour& f_;
  const ServerCall& call_;
  ControlShared& s_;
  std::vector<Pair> extra_;
  uint64_t fileSize_ = 0;
  std::string sessId_;
  std::string tag_;
};

}  // namespace

void RunServerCall(const Flavour& flavour, const ServerCall& call, const std::shared_ptr<ControlShared>& shared,
                   plat::WindowId hwnd) {
  uint32_t msg = kPutFileFinishedMessage;
  try {
    switch (call.kind) {
      case ServerCall::Kind::Upload:
        Upload(flavour, call, *shared).Run();
        break;
      case ServerCall::Kind::Folder:
        msg = kGetFolderFinishedMessage;
        shared->SetResponse(RunSimple(flavour, call, shared->closing));
        break;
      case ServerCall::Kind::PostForm:
        msg = kPostFinishedMessage;
        shared->SetResponse(RunSimple(flavour, call, shared->closing));
        break;
      default:
        msg = kGetVersionFinishedMessage;
        shared->SetResponse(RunSimple(flavour, call, shared->closing));
        break;
    }
  } catch (...) {
    const ReplyRoot root = msg == kPutFileFinishedMessage    ? ReplyRoot::PutFile
                           : msg == kGetFolderFinishedMessage ? ReplyRoot::GetFolder
                           : msg == kPostFinishedMessage      ? ReplyRoot::Post
                                                              : ReplyRoot::GetVersion;
    shared->SetResponse(ErrorReply(root, 0));
  }
  if (msg == kGetVersionFinishedMessage) NorvTrace("OnGetVersionFinished");
  plat::PostMessage(hwnd, msg, 0, 0);
}

}  // namespace uploadctl
