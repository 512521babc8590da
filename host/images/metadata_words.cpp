/*
 * Tests a bit mask against a table and joins the matching names in table order; zero gives an
 * empty string, and unlisted bits are ignored.
 */
#include "host/images/metadata_words.h"

std::string DescribeMetadataKinds(unsigned kinds) {
  static const struct {
    MetadataKind kind;
    const char* name;
  } kNames[] = {{kColourProfile, "colour profile"}, {kExif, "EXIF"}, {kXmp, "XMP"}, {kText, "text"},
                {kIptc, "IPTC"}, {kColourInfo, "PNG colour chunks"}, {kOtherChunks, "other PNG chunks"}};
  std::string text;
  for (const auto& name : kNames) {
    if (kinds & name.kind) text += (text.empty() ? "" : ", ") + std::string(name.name);
  }
  return text;
}
