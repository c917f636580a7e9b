#pragma once
// The content server for the tests, written from the protocol: folder and
// version queries and the block upload with its session, block index and
// URL tag.  Keeps what was uploaded; faults are scripted per block attempt.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "norv_test_server.h"

namespace norvtest {

inline constexpr char kFormBoundary[] = "Et0edqqs7_Qs79=$";
inline constexpr char kTag[] = "t7";
inline constexpr char kFolderReply[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><getFolder ver=\"2.0\"><errInfo></errInfo>"
    "<folder id=\"12\" name=\"Lectures &amp; talks\"><folder id=\"13\" name=\"Week 1\"/></folder></getFolder>";
inline constexpr char kVersionReply[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><getVersion ver=\"2.0\"><errInfo></errInfo><version>8</version>"
    "</getVersion>";

class ContentSite {
 public:
  // What to do with one attempt of a block: reply normally, answer with a
  // status, reply without the URL tag or empty, or answer with bytes that
  // are no HTTP reply.
  enum class Fault { None, Status500, NoTag, Empty, NotHttp };
  using FaultScript = std::function<Fault(int seqno, int attempt)>;
  // The server's threads use the members below: they stop first.
  ~ContentSite() { server.Stop(); }

  bool Start(const std::string& cert = "", const std::string& key = "") {
    return server.Start([this](const RawRequest& r) { return Handle(r); }, cert, key);
  }
  std::string Url(const std::string& path, bool tls = false) const { return server.Url(path, tls); }

  void SetFaults(FaultScript s) {
    std::lock_guard<std::mutex> l(mu_);
    faults_ = std::move(s);
  }
  // Status for every reply that is not a block (folder, version, post).
  void SetQueryStatus(int s) {
    std::lock_guard<std::mutex> l(mu_);
    queryStatus_ = s;
  }
  void SetCancelReply(std::string r) {
    std::lock_guard<std::mutex> l(mu_);
    cancelReply_ = std::move(r);
  }
  // The bytes the server holds for a finished session, in block order.
  std::string Stored(const std::string& sess) const {
    std::lock_guard<std::mutex> l(mu_);
    std::string out;
    auto it = blocks_.find(sess);
    if (it != blocks_.end())
      for (const auto& [seq, data] : it->second) out += data;
    return out;
  }
  std::vector<std::string> Finished() const {
    std::lock_guard<std::mutex> l(mu_);
    return finished_;
  }
  std::vector<std::string> Cancelled() const {
    std::lock_guard<std::mutex> l(mu_);
    return cancelled_;
  }

  TestServer server;

 private:
  std::string Handle(const RawRequest& r) {
    std::lock_guard<std::mutex> l(mu_);
    std::vector<FormField> f;
    if (r.method != "POST" || !ParseForm(r.body, kFormBoundary, f)) return TestServer::Reply(400, "bad form");
    if (r.target == "/norv/getfolder/") return TestServer::Reply(queryStatus_, kFolderReply);
    if (r.target.rfind("/norv/getVersion/", 0) == 0) return TestServer::Reply(queryStatus_, kVersionReply);
    if (r.target == "/norv/post/") return TestServer::Reply(queryStatus_, "<post><errInfo></errInfo></post>");
    if (r.target.rfind("/norv/putFile", 0) == 0) return Block(r, f);
    return TestServer::Reply(404, "");
  }

  std::string Block(const RawRequest& r, const std::vector<FormField>& f) {
    const std::string sess = FieldValue(f, "sessID"), finish = FieldValue(f, "sessFinish");
    if (finish == "cancel") {
      cancelled_.push_back(sess);
      return TestServer::Reply(200, cancelReply_);
    }
    std::string seqText = FieldValue(f, "seqno");
    int seq = seqText == "<absent>" ? static_cast<int>(blocks_[sess].size()) : std::stoi(seqText);
    // The URL tag the server gave is part of every path after the first block.
    // (the tag follows the object path directly: "/norv/putFile" + tag + "/").
    const std::string want = seq == 0 ? "/norv/putFile/" : std::string("/norv/putFile") + kTag + "/";
    if (r.target != want) return TestServer::Reply(404, "wrong path " + r.target);
    const int attempt = attempts_[sess][seq]++;
    const Fault fault = faults_ ? faults_(seq, attempt) : Fault::None;
    if (fault == Fault::Status500) return TestServer::Reply(500, "refused");
    if (fault == Fault::Empty) return TestServer::Reply(200, "");
    if (fault == Fault::NotHttp) return "SSH-2.0-nothing here\r\n";
    std::string data;
    for (const auto& x : f)
      if (x.isFile) data = x.value;
    blocks_[sess][seq] = data;
    if (finish == "yes") {
      finished_.push_back(sess);
      return TestServer::Reply(200,
                               "<?xml version=\"1.0\"?><putFile ver=\"2.0\"><errInfo></errInfo><contentID>77</contentID>"
                               "</putFile>");
    }
    if (fault == Fault::NoTag) return TestServer::Reply(200, "<putFile><errInfo></errInfo></putFile>");
    return TestServer::Reply(200, std::string("<url>") + kTag + "</url><errInfo></errInfo>");
  }

  mutable std::mutex mu_;
  FaultScript faults_;
  int queryStatus_ = 200;
  std::string cancelReply_;
  std::map<std::string, std::map<int, std::string>> blocks_;
  std::map<std::string, std::map<int, int>> attempts_;
  std::vector<std::string> finished_, cancelled_;
};

}  // namespace norvtest
