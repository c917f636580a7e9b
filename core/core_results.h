#pragma once
// The values the recording exports give back, by name: the programs include
// this header instead of writing the numbers.
#include <cstdint>

// Values EncoderState returns.  7 is never produced.
enum EncoderErrorCode : int {
  ENCODER_NORMAL = 1,
  ENCODER_PAUSED = 2,
  ENCODER_FILE_ERROR = 3,         // writer create/write/read/merge, JPEG component
  ENCODER_SOUND_OVERFLOW = 4,     // microphone ring full
  ENCODER_CAMERA_OVERFLOW = 5,    // no room for a coded camera picture
  ENCODER_SOUND_ENCODE = 6,       // encode failure or encoded-sound stream full
  ENCODER_SCREEN_OVERFLOW = 8,    // kScreen refused a picture
  ENCODER_INIT_FAILED = 9,        // buffers, pools or devices not set up
  ENCODER_FILE_NEAR_2GB = 10,     // end of data beyond the size limit
  ENCODER_CURSOR_PICTURE = 11,    // cursor picture not taken or compressed
  ENCODER_SCREEN_CHANGED = 12,    // monitor size changed or area too large
  ENCODER_DISK_FULL = 13,         // little free space on the target volume
  ENCODER_DEVICE_LOST = 14,       // a capture device ended during the recording
};

// What EncoderQueryDevice and the device checks give: below 0 no device could
// be opened, 0 none, 1 sound only, 2 DV camera (its own sound), 3 sound and
// webcam.
enum DeviceMode : int32_t {
  DEVICE_FAILED = -1,
  DEVICE_NONE = 0,
  DEVICE_SOUND = 1,
  DEVICE_DV = 2,
  DEVICE_SOUND_AND_WEBCAM = 3,
};
