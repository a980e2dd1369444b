// The image library's start and the scratch point: what Texture_InitSystem
// starts that belongs to no one subsystem.
#include "frame/system.h"

#include <FreeImage.h>

#include "frame/frame.h"

namespace ofx {
namespace {

constinit Vec3 *ScratchPoint = nullptr;

}  // namespace

Vec3 *scratch_point() { return ScratchPoint; }

Vec3 *start_system() {
  FreeImage_Initialise(FALSE);
  Vec3 *point = make_record<Vec3>();
  if (point != nullptr) ScratchPoint = point;
  return point;
}

}  // namespace ofx
