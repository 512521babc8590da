/*
 * Looks up the format's row and runs its scan; without either, only the container is set.
 */
#include "host/images/container.h"

#include "host/images/format_table.h"

ContainerInfo ScanContainer(const uint8_t* data, size_t size) {
  ContainerInfo info;
  info.container = FormatOfBytes(data, size);
  const FormatRow* row = RowOf(info.container);
  if (row && row->scan) row->scan(data, size, &info);
  return info;
}
