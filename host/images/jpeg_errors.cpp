/*
 * Turns libjpeg's fatal errors into a code and a text kept in the caller's JpegErrors and a
 * longjmp to its setjmp.
 */
#include "host/images/jpeg_errors.h"

#include <jerror.h>

namespace {

void ExitToCaller(j_common_ptr cinfo) {
  JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  errors->code = cinfo->err->msg_code;
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->exit, 1);
}

void DropMessage(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* UseJpegErrors(JpegErrors* errors) {
  jpeg_std_error(&errors->manager);
  // jpeg_std_error fills in the whole manager, so both replacements have to come after it.
  errors->manager.error_exit = ExitToCaller;
  errors->manager.output_message = DropMessage;
  return &errors->manager;
}

std::string JpegErrorText(const JpegErrors& errors) {
  if (errors.code == JERR_OUT_OF_MEMORY) return "there is not enough memory";
  return errors.message;
}
