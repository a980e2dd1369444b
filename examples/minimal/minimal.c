/* A complete host: a GLFW window, both libraries started in order, an orange
   quad and a sprite loaded from a 2 x 2 image file that the host writes.
   minimal [--out frame.ppm] [--check]: one frame, saved and/or checked. */
#include <GLFW/glfw3.h>
#include <stdio.h>
#include <string.h>

#include "OrvaneFx.h"
#include "ZintuFx.h"

enum { W = 160, H = 120 };

static void write_sprite(const char *file) { /* red green / blue white */
  static const unsigned char rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  FILE *f = fopen(file, "wb");
  if (!f) return;
  fprintf(f, "P6 2 2 255\n");
  fwrite(rgb, 1, sizeof rgb, f);
  fclose(f);
}

static void draw(ofx_handle sprite) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION); /* 2D primitives send (x, -y): host y grows down */
  glLoadIdentity();
  glOrtho(0, W, -H, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  Render_Color(255, 128, 0, 1); /* r, g, b on 0-255, alpha on 0-1 */
  Render_Quad(10, 10, 60, 40);  /* untextured: no unit is on */
  Texture_Activate(sprite, 0);
  Render_Begin();
  Render_QuadFast(90, 10, 60, 60); /* shows a loaded image upright */
  Render_End();
  Texture_Off(sprite, 0);
}

int main(int argc, char **argv) {
  const char *out = NULL;
  int check = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--out") == 0 && i + 1 < argc) out = argv[++i];
    else if (strcmp(argv[i], "--check") == 0) check = 1;
  }
  if (!glfwInit()) return 1;
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  GLFWwindow *window = glfwCreateWindow(W, H, "minimal", NULL, NULL);
  if (!window) return 1;
  glfwMakeContextCurrent(window); /* 1. the context, current on this thread */
  glInitExt();                    /* 2. GLEW, for both libraries */
  Texture_InitSystem();           /* 3. texture units and the image loader */
  write_sprite("minimal-sprite.ppm");
  ofx_handle sprite = Texture_Load("minimal-sprite.ppm"); /* 4. textures */
  if (sprite == 0) return 1;
  Texture_Filter(sprite, 0); /* nearest: four solid quarters */

  if (!out && !check) {
    while (!glfwWindowShouldClose(window)) {
      draw(sprite);
      glfwSwapBuffers(window);
      glfwPollEvents();
    }
    return 0;
  }
  static unsigned char frame[H][W][3];
  draw(sprite);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, frame); /* bottom row first */
  if (out) {
    FILE *f = fopen(out, "wb");
    if (!f) return 1;
    fprintf(f, "P6 %d %d 255\n", W, H);
    for (int y = H - 1; y >= 0; --y) fwrite(frame[y], 3, W, f);
    fclose(f);
  }
  static const struct {
    int x, y;
    unsigned char rgb[3];
  } probes[] = {{5, 5, {0, 0, 0}},      {40, 30, {255, 128, 0}}, {105, 25, {255, 0, 0}},
                {135, 25, {0, 255, 0}}, {105, 55, {0, 0, 255}},  {135, 55, {255, 255, 255}}};
  int failed = 0;
  for (size_t i = 0; check && i < sizeof probes / sizeof probes[0]; ++i) {
    const unsigned char *p = frame[H - 1 - probes[i].y][probes[i].x];
    if (memcmp(p, probes[i].rgb, 3) != 0) {
      printf("host pixel %d, %d: %d %d %d\n", probes[i].x, probes[i].y, p[0], p[1], p[2]);
      failed = 1;
    }
  }
  glfwTerminate();
  return failed;
}
