// colour_sim: a PNG as a viewer with deuteranopia or protanopia sees it (tools/ColourVision.h),
// for checking shots of the game, e.g. the one-dot scene with and without its colour marks:
//
//   brakkel --headless --scene pellix --colour-marks --frames 400 --shot -1:shot.png
//   colour_sim deuteranopia shot.png shot-deutan.png
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <string>

#include "ColourVision.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: colour_sim deuteranopia|protanopia IN.png OUT.png\n");
        return 2;
    }
    const auto deficiency = colourvision::deficiencyNamed(argv[1]);
    if (!deficiency) {
        std::fprintf(stderr, "colour_sim: unknown deficiency '%s' (deuteranopia or protanopia)\n",
                     argv[1]);
        return 2;
    }
    SDL_Surface* loaded = IMG_Load(argv[2]);
    if (!loaded) {
        std::fprintf(stderr, "colour_sim: cannot read %s: %s\n", argv[2], IMG_GetError());
        return 1;
    }
    SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!picture) {
        std::fprintf(stderr, "colour_sim: cannot convert %s: %s\n", argv[2], SDL_GetError());
        return 1;
    }
    for (int y = 0; y < picture->h; ++y) {
        auto* row = static_cast<std::uint8_t*>(picture->pixels) + y * picture->pitch;
        colourvision::simulate(row, static_cast<std::size_t>(picture->w), *deficiency);
    }
    const bool saved = IMG_SavePNG(picture, argv[3]) == 0;
    if (!saved) std::fprintf(stderr, "colour_sim: cannot write %s: %s\n", argv[3], IMG_GetError());
    SDL_FreeSurface(picture);
    return saved ? 0 : 1;
}
