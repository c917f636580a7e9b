#include "core/picture/jpeg_memory.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace picture {
namespace {

// libjpeg's standard handler ends the process on an error; this one jumps
// back to the caller instead.
struct ErrorJump {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorJump*>(cinfo->err);
  std::longjmp(e->jump, 1);
}
void OnMessage(j_common_ptr) {}

// Destination over the caller's buffer: a full buffer is an error, so an
// output that does not fit fails instead of being cut.
void DestInit(j_compress_ptr) {}
boolean DestFull(j_compress_ptr cinfo) {
  cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
  return FALSE;
}
void DestTerm(j_compress_ptr) {}

// Source over the caller's data: when they end early, an end marker is
// supplied so the decoder finishes instead of waiting for more.
const JOCTET kEoi[2] = {0xFF, JPEG_EOI};
void SrcInit(j_decompress_ptr) {}
boolean SrcFill(j_decompress_ptr cinfo) {
  cinfo->src->next_input_byte = kEoi;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}
void SrcSkip(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  auto* src = cinfo->src;
  while (static_cast<size_t>(n) > src->bytes_in_buffer) {
    n -= static_cast<long>(src->bytes_in_buffer);
    SrcFill(cinfo);
  }
  src->next_input_byte += n;
  src->bytes_in_buffer -= static_cast<size_t>(n);
}
void SrcTerm(j_decompress_ptr) {}

}  // namespace

size_t JpegEncodeToMemory(const uint8_t* pixels, int32_t width, int32_t height, uint8_t* dst,
                          size_t dstSize, int quality) {
  if (!pixels || !dst || dstSize == 0 || width <= 0 || height == 0) return 0;
  const int32_t rows = height < 0 ? -height : height;
  const bool bottomUp = height < 0;
  jpeg_compress_struct cinfo{};
  ErrorJump err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnError;
  err.mgr.output_message = OnMessage;
  jpeg_destination_mgr dest{};
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);  // sized from the picture
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return 0;
  }
  jpeg_create_compress(&cinfo);
  dest.next_output_byte = dst;
  dest.free_in_buffer = dstSize;
  dest.init_destination = DestInit;
  dest.empty_output_buffer = DestFull;
  dest.term_destination = DestTerm;
  cinfo.dest = &dest;
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(rows);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  if (quality > 0) jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint32_t y = cinfo.next_scanline;
    JSAMPROW p;
    if (bottomUp) {
      const uint8_t* s = pixels + rowBytes * (static_cast<size_t>(rows) - 1 - y);
      for (int32_t x = 0; x < width; ++x) {
        row[3 * x] = s[3 * x + 2];
        row[3 * x + 1] = s[3 * x + 1];
        row[3 * x + 2] = s[3 * x];
      }
      p = row.data();
    } else {
      p = const_cast<JSAMPROW>(pixels + rowBytes * y);
    }
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  const size_t written = dstSize - dest.free_in_buffer;
  jpeg_destroy_compress(&cinfo);
  return written;
}

size_t JpegDecodeFromMemory(const uint8_t* data, size_t size, uint8_t* dst, size_t dstSize,
                            int32_t& width, int32_t& height) {
  if (!data || size == 0 || !dst) return 0;
  jpeg_decompress_struct cinfo{};
  ErrorJump err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnError;
  err.mgr.output_message = OnMessage;
  jpeg_source_mgr src{};
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  src.next_input_byte = data;
  src.bytes_in_buffer = size;
  src.init_source = SrcInit;
  src.fill_input_buffer = SrcFill;
  src.skip_input_data = SrcSkip;
  src.resync_to_restart = jpeg_resync_to_restart;
  src.term_source = SrcTerm;
  cinfo.src = &src;
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(&cinfo);
  const uint64_t need = uint64_t{cinfo.output_width} * cinfo.output_height * 3;
  if (cinfo.output_width == 0 || cinfo.output_height == 0 || need > dstSize) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_start_decompress(&cinfo);
  const size_t rowBytes = size_t{cinfo.output_width} * 3;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW p = dst + rowBytes * (cinfo.output_height - 1 - cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_decompress(&cinfo);
  width = static_cast<int32_t>(cinfo.output_width);
  height = static_cast<int32_t>(cinfo.output_height);
  jpeg_destroy_decompress(&cinfo);
  return static_cast<size_t>(need);
}

}  // namespace picture
