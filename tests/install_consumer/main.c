#include <OrvaneFx.h>
#include <ZintuFx.h>

int main(void) {
  /* Linking both libraries is the point; speed needs no GL context. */
  void (*quad)(float, float, float, float) = Render_Quad;
  return (speed() == 53 && quad != 0) ? 0 : 1;
}
