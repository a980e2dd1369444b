/* Links both DLLs through their import libraries and calls one export of
   each that needs no window or GL context. */
#include <stdio.h>

#include <OrvaneFx.h>
#include <ZintuFx.h>

int main(void) {
  if (speed() != 53) {
    fprintf(stderr, "zip_consumer: speed() is not 53\n");
    return 1;
  }
  /* No feedback array exists yet: every entry reads zero. */
  if (tForm_X(0) != 0.0f) {
    fprintf(stderr, "zip_consumer: tForm_X(0) is not 0 before tForm_Begin\n");
    return 1;
  }
  printf("zip_consumer: OrvaneFx and ZintuFx linked and called\n");
  return 0;
}
