// libjpeg's errors for the host: a fatal error keeps libjpeg's message and
// jumps back to the caller's setjmp instead of ending the process.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

#include <jpeglib.h>

struct JpegErrors {
  jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it points to this
  std::jmp_buf exit;
  int code = 0;  // libjpeg's code of the fatal error (JERR_...)
  char message[JMSG_LENGTH_MAX] = {};
};

// Sets `errors` up for one compress or decompress object: give the result
// to its `err`, then setjmp(errors->exit) before the first library call.
// Warnings are dropped.
jpeg_error_mgr* UseJpegErrors(JpegErrors* errors);

// The fatal error in words ("there is not enough memory", or libjpeg's own
// message).
std::string JpegErrorText(const JpegErrors& errors);
