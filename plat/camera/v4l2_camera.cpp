// Memory-mapped streaming: four kernel buffers, one poll thread that copies
// each filled buffer out to the callback and queues it again.
#include "plat/camera/v4l2_camera.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "plat/base/job_thread.h"

namespace plat::camera {

namespace {

constexpr uint32_t kBuffers = 4;
constexpr int kPollMs = 200;

int Ioctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = ioctl(fd, request, arg);
  while (r < 0 && errno == EINTR);
  return r;
}

bool Taken(uint32_t fourcc) {
  return fourcc == V4L2_PIX_FMT_YUYV || fourcc == V4L2_PIX_FMT_YUV420 || fourcc == V4L2_PIX_FMT_BGR24 ||
         fourcc == V4L2_PIX_FMT_MJPEG;
}

// Our names of the formats (V4L2 spells them the same except I420).
uint32_t Ours(uint32_t v4l2) { return v4l2 == V4L2_PIX_FMT_YUV420 ? kI420 : v4l2; }
uint32_t Theirs(uint32_t ours) { return ours == kI420 ? V4L2_PIX_FMT_YUV420 : ours; }

int64_t Interval(const v4l2_fract& f) {
  return f.denominator ? int64_t{f.numerator} * 10000000 / f.denominator : 0;
}

void AddIntervals(int fd, uint32_t fourcc, int32_t w, int32_t h, std::vector<Capability>& out) {
  Capability c{Ours(fourcc), w, h, 0, 0};
  v4l2_frmivalenum iv{};
  iv.pixel_format = fourcc;
  iv.width = static_cast<uint32_t>(w);
  iv.height = static_cast<uint32_t>(h);
  for (iv.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &iv) == 0; ++iv.index) {
    if (iv.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
      const int64_t t = Interval(iv.discrete);
      if (t <= 0) continue;
      c.minInterval = c.minInterval ? std::min(c.minInterval, t) : t;
      c.maxInterval = std::max(c.maxInterval, t);
    } else {
      c.minInterval = Interval(iv.stepwise.min);
      c.maxInterval = Interval(iv.stepwise.max);
      break;
    }
  }
  if (c.minInterval <= 0) c.minInterval = c.maxInterval = 333333;  // no list: assume 30 per second
  out.push_back(c);
}

std::vector<Capability> ReadCapabilities(int fd) {
  std::vector<Capability> out;
  v4l2_fmtdesc d{};
  d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (d.index = 0; Ioctl(fd, VIDIOC_ENUM_FMT, &d) == 0; ++d.index) {
    if (!Taken(d.pixelformat)) continue;
    v4l2_frmsizeenum s{};
    s.pixel_format = d.pixelformat;
    for (s.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &s) == 0; ++s.index) {
      if (s.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        AddIntervals(fd, d.pixelformat, int32_t(s.discrete.width), int32_t(s.discrete.height), out);
      } else {
        // A range: its largest and smallest sizes stand for it.
        AddIntervals(fd, d.pixelformat, int32_t(s.stepwise.max_width), int32_t(s.stepwise.max_height), out);
        AddIntervals(fd, d.pixelformat, int32_t(s.stepwise.min_width), int32_t(s.stepwise.min_height), out);
        break;
      }
    }
  }
  return out;
}

bool IsCaptureDevice(int fd, std::string& card) {
  v4l2_capability cap{};
  if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) return false;
  const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) return false;
  card.assign(reinterpret_cast<const char*>(cap.card), strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
  return true;
}

class V4l2Camera final : public Camera {
 public:
  explicit V4l2Camera(int fd) : fd_(fd) {
    caps_ = ReadCapabilities(fd_);
    ReadCurrent();
  }
  ~V4l2Camera() override {
    Stop();
    close(fd_);
  }

  const std::vector<Capability>& Capabilities() const override { return caps_; }

  bool SetFormat(uint32_t fourcc, int32_t width, int32_t height, int64_t interval) override {
    std::lock_guard lock(m_);
    if (streaming_ || width <= 0 || height <= 0 || interval <= 0) return false;
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.pixelformat = Theirs(fourcc);
    f.fmt.pix.width = static_cast<uint32_t>(width);
    f.fmt.pix.height = static_cast<uint32_t>(height);
    f.fmt.pix.field = V4L2_FIELD_NONE;
    if (Ioctl(fd_, VIDIOC_S_FMT, &f) != 0 || f.fmt.pix.pixelformat != Theirs(fourcc) ||
        int32_t(f.fmt.pix.width) != width || int32_t(f.fmt.pix.height) != height) {
      ReadCurrentLocked();
      return false;
    }
    v4l2_streamparm p{};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    p.parm.capture.timeperframe.numerator = static_cast<uint32_t>(interval);
    p.parm.capture.timeperframe.denominator = 10000000;
    Ioctl(fd_, VIDIOC_S_PARM, &p);  // a camera without rate control keeps its own
    ReadCurrentLocked();
    return true;
  }

  Capability Current() const override {
    std::lock_guard lock(m_);
    return current_;
  }
  int64_t CurrentInterval() const override {
    std::lock_guard lock(m_);
    return interval_;
  }
  bool Lost() const override { return lost_.load(); }

  bool Start(PictureCallback pictures, SoundCallback) override {
    std::lock_guard own(owner_);
    std::lock_guard lock(m_);
    if (streaming_) return true;
    if (!MapBuffers()) {
      UnmapBuffers();
      return false;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
      UnmapBuffers();
      return false;
    }
    run_ = true;
    lost_ = false;
    // A failure gives no picture more; Stop still unmaps the buffers.
    streaming_ = thread_.Start(
        "v4l2 camera", [this, f = current_, cb = std::move(pictures)] { Run(f, cb); }, [this] { lost_ = true; });
    if (!streaming_) {
      Ioctl(fd_, VIDIOC_STREAMOFF, &type);
      UnmapBuffers();
    }
    return streaming_;
  }

  void Stop() override {
    std::lock_guard own(owner_);
    run_ = false;
    {
      std::lock_guard lock(m_);
      if (!streaming_) return;
      streaming_ = false;
    }
    // Joined outside m_: the capture loop takes it.
    thread_.Join();
    std::lock_guard lock(m_);
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Ioctl(fd_, VIDIOC_STREAMOFF, &type);
    UnmapBuffers();
  }

 private:
  struct Mapped {
    void* start = MAP_FAILED;
    size_t length = 0;
  };

  void ReadCurrent() {
    std::lock_guard lock(m_);
    ReadCurrentLocked();
  }
  void ReadCurrentLocked() {
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(fd_, VIDIOC_G_FMT, &f) == 0) {
      current_.fourcc = Ours(f.fmt.pix.pixelformat);
      current_.width = int32_t(f.fmt.pix.width);
      current_.height = int32_t(f.fmt.pix.height);
      stride_ = f.fmt.pix.bytesperline;
    }
    v4l2_streamparm p{};
    p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    interval_ = Ioctl(fd_, VIDIOC_G_PARM, &p) == 0 ? Interval(p.parm.capture.timeperframe) : 0;
    if (interval_ <= 0) interval_ = 333333;
    current_.minInterval = current_.maxInterval = interval_;
  }

  bool MapBuffers() {
    v4l2_requestbuffers req{};
    req.count = kBuffers;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(fd_, VIDIOC_REQBUFS, &req) != 0 || req.count == 0) return false;
    buffers_.assign(req.count, Mapped{});
    for (uint32_t i = 0; i < req.count; ++i) {
      v4l2_buffer b{};
      b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      b.memory = V4L2_MEMORY_MMAP;
      b.index = i;
      if (Ioctl(fd_, VIDIOC_QUERYBUF, &b) != 0) return false;
      buffers_[i].start = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
      if (buffers_[i].start == MAP_FAILED) return false;
      buffers_[i].length = b.length;
      if (Ioctl(fd_, VIDIOC_QBUF, &b) != 0) return false;
    }
    return true;
  }

  void UnmapBuffers() {
    for (Mapped& m : buffers_)
      if (m.start != MAP_FAILED) munmap(m.start, m.length);
    buffers_.clear();
    v4l2_requestbuffers req{};
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    Ioctl(fd_, VIDIOC_REQBUFS, &req);
  }

  // The buffers stay mapped until Stop has joined this thread.  An unplugged
  // camera answers the poll with an error and the dequeue with ENODEV (EIO
  // for a broken transfer); either ends the stream as lost.
  void Run(const Capability f, const PictureCallback& cb) {
    const uint32_t tight = PictureBytes(f.fourcc, f.width, f.height);
    std::vector<uint8_t> picture;
    while (run_) {
      pollfd p{fd_, POLLIN, 0};
      const int ready = poll(&p, 1, kPollMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLIN))) {
        lost_ = true;
        break;
      }
      if (ready == 0) continue;
      v4l2_buffer b{};
      b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      b.memory = V4L2_MEMORY_MMAP;
      if (Ioctl(fd_, VIDIOC_DQBUF, &b) != 0) {
        if (errno == EAGAIN) continue;
        lost_ = true;
        break;
      }
      if (b.index < buffers_.size() && !(b.flags & V4L2_BUF_FLAG_ERROR)) {
        const auto* data = static_cast<const uint8_t*>(buffers_[b.index].start);
        const uint32_t used = std::min<uint32_t>(b.bytesused, uint32_t(buffers_[b.index].length));
        if (Pack(f, data, used, tight, picture) && cb) cb(picture.data(), uint32_t(picture.size()));
      }
      Ioctl(fd_, VIDIOC_QBUF, &b);
    }
  }

  // Rows without padding; B, G, R turned bottom-up as the library expects.
  bool Pack(const Capability& f, const uint8_t* data, uint32_t used, uint32_t tight,
            std::vector<uint8_t>& out) const {
    if (f.fourcc == kMjpg) {
      out.assign(data, data + used);
      return used > 0;
    }
    if (tight == 0) return false;
    const uint32_t rowBytes = f.fourcc == kI420 ? uint32_t(f.width) : tight / uint32_t(f.height);
    const uint32_t stride = std::max(stride_, rowBytes);
    if (f.fourcc == kI420) {
      if (stride != rowBytes || used < tight) return false;  // padded planes: not taken
      out.assign(data, data + tight);
      return true;
    }
    if (uint64_t{stride} * uint32_t(f.height) > used) return false;
    out.resize(tight);
    for (int32_t y = 0; y < f.height; ++y) {
      const int32_t to = f.fourcc == kRgb24 ? f.height - 1 - y : y;
      std::memcpy(&out[size_t(to) * rowBytes], data + size_t(y) * stride, rowBytes);
    }
    return true;
  }

  const int fd_;
  std::vector<Capability> caps_;
  mutable std::mutex m_;
  Capability current_;
  int64_t interval_ = 0;
  uint32_t stride_ = 0;
  std::vector<Mapped> buffers_;
  std::atomic<bool> run_{false};
  std::atomic<bool> lost_{false};
  bool streaming_ = false;  // under m_: the capture thread was started
  std::mutex owner_;        // one Start or Stop at a time
  plat::JobThread thread_;
};

}  // namespace

std::vector<CameraInfo> V4l2Cameras() {
  std::vector<std::string> nodes;
  if (DIR* d = opendir("/dev")) {
    while (dirent* e = readdir(d))
      if (std::strncmp(e->d_name, "video", 5) == 0) nodes.push_back(std::string("/dev/") + e->d_name);
    closedir(d);
  }
  std::sort(nodes.begin(), nodes.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  std::vector<CameraInfo> out;
  for (const std::string& node : nodes) {
    const int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    std::string card;
    if (IsCaptureDevice(fd, card) && !ReadCapabilities(fd).empty()) out.push_back({card, node, false});
    close(fd);
  }
  return out;
}

std::unique_ptr<Camera> OpenV4l2Camera(const CameraInfo& info, std::string* error) {
  const int fd = open(info.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = std::string("cannot open ") + info.path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::string card;
  if (!IsCaptureDevice(fd, card)) {
    close(fd);
    if (error) *error = info.path + " is not a capture device";
    return nullptr;
  }
  return std::make_unique<V4l2Camera>(fd);
}

}  // namespace plat::camera
