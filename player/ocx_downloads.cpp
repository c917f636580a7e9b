// The control's downloads: DownloadFile into the cache folder, and the
// substitute cursor picture from a URL (Cursor) or a file (LoadCursorFile).
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>

#include <cstdio>
#include <functional>

#include "plat/base/job_thread.h"
#include "plat/net/http.h"
#include "player/ocx_player_impl.h"
#include "player/player_trace.h"
#include "plat/base/paths.h"

namespace zqplayer {

namespace {

std::mutex g_doneLock;
std::vector<std::pair<CocxPlayer*, DoneJob>> g_done;


constexpr uint32_t kDownloadDoneMessage = plat::WM_USER + 301;
constexpr uint32_t kCursorDoneMessage = plat::WM_USER + 302;
// A cursor picture is small; a reply past this is not one.
constexpr size_t kMaxCursorBytes = 4u << 20;
// DownloadFile's files go to the cache folder on disk.
constexpr uint64_t kMaxDownloadBytes = 4ull << 30;

}  // namespace

void QueueDone(CocxPlayer* owner, DoneJob job) {
  std::lock_guard<std::mutex> l(g_doneLock);
  g_done.emplace_back(owner, std::move(job));
}

std::vector<DoneJob> TakeDone(CocxPlayer* owner) {
  std::vector<DoneJob> mine;
  std::lock_guard<std::mutex> l(g_doneLock);
  for (auto it = g_done.begin(); it != g_done.end();) {
    if (it->first == owner) {
      mine.push_back(std::move(it->second));
      it = g_done.erase(it);
    } else {
      ++it;
    }
  }
  return mine;
}

// The cache file's name for a URL: the last path segment with anything but
// letters, digits, '.', '-' and '_' replaced, no leading dots, never empty,
// behind a hash of the whole URL so that two URLs never share a file.
std::string DownloadName(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  const size_t cut = path.find_last_of("/\\");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  for (char& c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
    if (!ok) c = '_';
  }
  name.erase(0, name.find_first_not_of('.'));
  if (name.size() > 100) name.erase(0, name.size() - 100);
  if (name.empty()) name = "download";
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : url) h = (h ^ c) * 1099511628211ull;
  char hex[20];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::string(hex) + "_" + name;
}

int32_t CocxPlayer::DownloadFile(const std::string& uri) {
  const std::string& dir = engine_->cacheFolder();
  const std::string local = dir + "/" + DownloadName(uri);
  PlayerTrace("[CocxPlayer::DownloadFile] DownloadFile:%s\n", uri.c_str());
  if (plat::IsFile(local)) {
    Fire([&local](_IocxPlayerEvents* s) { s->OnDownloadFinish(local); });
    return S_OK;
  }
  downloadProgress_ = 0;
  CocxPlayer* self = this;
  std::lock_guard<std::mutex> l(jobLock_);
  downloads_.emplace_back(std::make_unique<plat::JobThread>())->Start("zqp-download", [self, uri, local, wnd = hwnd_] {
    DoneJob job;
    job.url = uri;
    job.path = local;
    try {
      // Into a part file beside it: a broken transfer never looks cached.
      const std::string part = local + ".part";
      FILE* f = std::fopen(part.c_str(), "wb");
      if (f) {
        plat::net::Request req;
        req.url = uri;
        // Any size a cache file may have, at a rate that is still moving.
        req.totalTimeoutMs = 3600000;
        req.minBytesPerSecond = 512;
        req.lowSpeedWindowMs = 30000;
        req.maxReplyBytes = kMaxDownloadBytes;
        bool written = true;
        req.abort = [self] { return self->abort_.load(); };
        req.onData = [f, &written](long status, const uint8_t* d, size_t n) {
          if (status != 200) return false;
          written = written && std::fwrite(d, 1, n, f) == n;
          return written;
        };
        req.onProgress = [self](int64_t, int64_t, int64_t got, int64_t total) {
          if (total > 0) self->downloadProgress_ = static_cast<int32_t>(got * 100 / total);
        };
        const plat::net::Response r = plat::net::Perform(req);
        const bool closed = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
        std::fclose(f);
        job.ok = r.ok() && r.status == 200 && written && closed && std::rename(part.c_str(), local.c_str()) == 0;
        if (!job.ok) std::remove(part.c_str());
        if (job.ok) self->downloadProgress_ = 100;
      }
    } catch (...) {
      job.ok = false;
    }
    QueueDone(self, std::move(job));
    plat::PostMessage(wnd, kDownloadDoneMessage, 0, 0);
  });
  return S_OK;
}

int32_t CocxPlayer::put_Cursor(const std::string& url) {
  if (url.empty()) return S_OK;
  cursorUrl_ = url;
  std::lock_guard<std::mutex> l(jobLock_);
  // One download at a time, in the order asked; the UI thread never waits.
  cursorQueue_.push_back(url);
  if (cursorWorkerRunning_) return S_OK;
  cursorThread_.Join();  // it has ended: running is clear
  cursorWorkerRunning_ = true;
  cursorThread_.Start("zqp-cursor", [this] { CursorWorker(); });
  return S_OK;
}

void CocxPlayer::CursorWorker() {
  for (;;) {
    std::string url;
    {
      std::lock_guard<std::mutex> l(jobLock_);
      if (cursorQueue_.empty() || abort_) {
        cursorWorkerRunning_ = false;
        return;
      }
      url = cursorQueue_.front();
      cursorQueue_.erase(cursorQueue_.begin());
    }
    DoneJob job;
    job.url = url;
    try {
      plat::net::Request req;
      req.url = url;
      req.totalTimeoutMs = 30000;
      req.minBytesPerSecond = 256;
      req.maxReplyBytes = kMaxCursorBytes;
      req.abort = [this] { return abort_.load(); };
      std::string& buf = job.bytes;
      buf.reserve(8192);
      req.onData = [&buf](long status, const uint8_t* d, size_t n) {
        if (status != 200 || buf.size() + n > kMaxCursorBytes) return false;
        buf.append(reinterpret_cast<const char*>(d), n);
        return true;
      };
      const plat::net::Response r = plat::net::Perform(req);
      job.ok = r.ok() && r.status == 200 && !buf.empty();
    } catch (...) {
      job.ok = false;
    }
    QueueDone(this, std::move(job));
    plat::PostMessage(hwnd_, kCursorDoneMessage, 0, 0);
  }
}

bool CocxPlayer::SetSubstitute(const std::string& bytes) {
  QImage img;
  if (!img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) return false;
  substitute_ = img.convertToFormat(QImage::Format_ARGB32);
  engine_->SetSubstituteCursor(substitute_.width(), substitute_.height(), substitute_.constBits(),
                               static_cast<size_t>(substitute_.sizeInBytes()));
  ready_ |= 4;
  return true;
}

int32_t CocxPlayer::LoadCursorFile(const std::string& path) {
  cursorFile_ = path;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return E_INVALIDARG;
  std::string bytes;
  char buf[16384];
  size_t n;
  bool tooBig = false;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (bytes.size() + n > kMaxCursorBytes) {
      tooBig = true;
      break;
    }
    bytes.append(buf, n);
  }
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad || tooBig || bytes.empty()) return E_INVALIDARG;
  return SetSubstitute(bytes) ? S_OK : E_INVALIDARG;
}

}  // namespace zqplayer
