// The catalogue of the ffmpeg program's Windows Media encoders.
#include "plat/wmedia/codec_catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "temp_dir.h"

namespace {

using namespace plat::wmedia;

bool HasSound(const AudioCodec& c, int rate, int channels) {
  for (const auto& f : c.formats)
    if (f.type == FormatType::Wave && f.samplesPerSecond == rate && f.channels == channels && f.bitsPerSample == 16)
      return true;
  return false;
}

TEST(CodecCatalogueTest, ListsTheWindowsMediaEncodersOfTheProgram) {
  const CodecCatalogue c = ListAsfCodecs();
  ASSERT_EQ(c.video.size(), 2u);
  EXPECT_EQ(c.video[0].encoder, "wmv1");
  EXPECT_EQ(c.video[1].encoder, "wmv2");
  ASSERT_EQ(c.video[1].formats.size(), 1u);
  EXPECT_EQ(c.video[1].formats[0].subtype, "WMV2");
  EXPECT_EQ(c.video[1].formats[0].bitCount, 24);
  ASSERT_EQ(c.audio.size(), 2u);
  EXPECT_EQ(c.audio[0].encoder, "wmav2");
  EXPECT_EQ(c.audio[1].encoder, "wmav1");
  EXPECT_EQ(c.audio[0].formats[0].formatTag, kTagWma2);
  EXPECT_TRUE(HasSound(c.audio[0], 32000, 1));
  EXPECT_TRUE(HasSound(c.audio[0], 44100, 2));
  EXPECT_FALSE(HasSound(c.audio[0], 96000, 1));
}

// A program that lists other encoders, fails or is missing gives what it has.
TEST(CodecCatalogueTest, OnlyWhatTheProgramHas) {
  testsupport::TempDir dir;
  const std::string partial = dir.Write("partial",
                                        "#!/bin/sh\n"
                                        "echo 'Encoders:'\n"
                                        "echo ' V..... = Video'\n"
                                        "echo ' ------'\n"
                                        "echo ' V....D wmv2                 Windows Media Video 8'\n"
                                        "echo ' A....D aac                  AAC'\n"
                                        "echo ' A....D wmav2x               not it'\n");
  const std::string failing = dir.Write("failing", "#!/bin/sh\necho ' ------'\necho ' A....D wmav2 x'\nexit 1\n");
  chmod(partial.c_str(), 0755);
  chmod(failing.c_str(), 0755);

  CodecCatalogue c = ListAsfCodecs(partial);
  ASSERT_EQ(c.video.size(), 1u);
  EXPECT_EQ(c.video[0].encoder, "wmv2");
  EXPECT_TRUE(c.audio.empty());
  for (const std::string& program : {failing, dir.File("missing")}) {
    c = ListAsfCodecs(program);
    EXPECT_TRUE(c.video.empty() && c.audio.empty()) << program;
  }
}

}  // namespace
