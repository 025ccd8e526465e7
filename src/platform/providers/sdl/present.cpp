// present.cpp — the back buffer shown in the window: scaled to fit with the
// game's 4:3 kept and black bars around it (nearest pixels at whole multiples,
// linear otherwise), either uploaded to a texture the graphics processor
// scales or scaled by the kit into the window's own surface
// (screen_scaler.cpp), only the changed rectangle at a time; the whole window
// drawn again when it was exposed or resized. Where the drawing area lies in
// the window comes from viewport.cpp.
//
// A frame drawn at a render scale may be shown at half its size or less (the
// game's own window on a large display): it is then first reduced by a whole
// factor, blocks of pixels averaged, so that a linear filter is never left
// to shrink it by more than two and skip pixels (frame_reduction_for). The
// texture or the scaler then works on that reduced picture.
#include <cstring>

#include "platform/providers/sdl/sdl_state.h"

namespace sdl_provider {

namespace {

void apply_scale_mode() {
    if (win.texture)
        SDL_SetTextureScaleMode(win.texture,
                                win.whole_multiple ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

bool view_covers_output() {
    return win.view.x == 0 && win.view.y == 0 && win.view.w == win.out_w && win.view.h == win.out_h;
}

// The picture the window shows, in its own pixels: the frame, or the frame
// reduced win.reduce times.
int shown_w() { return win.width / win.reduce; }
int shown_h() { return win.height / win.reduce; }

bool whole_picture(const Surface& s) {
    return s.w > 0 && s.h > 0 && s.px.size() >= size_t(s.w) * size_t(s.h);
}

// What the last flip showed, as the window shows it: the front buffer, or
// the reduction kept of it.
const Surface& last_shown() { return win.reduce > 1 ? win.reduced : kit_front_buffer(); }

// The texture's whole content from what the last flip showed, so that a new
// texture shows the screen at once rather than at the next flip (which may
// be long in coming at a wait).
void fill_texture() {
    const Surface& picture = last_shown();
    if (!win.texture || !whole_picture(picture) || picture.w != shown_w() || picture.h != shown_h()) return;
    SDL_UpdateTexture(win.texture, nullptr, picture.px.data(), picture.w * 4);
    win.full_upload = false;
}

// Reduces the frame r times from now on; the reduction starts from what the
// last flip showed, and a texture is made at the new size.
void set_reduction(int r) {
    if (r == win.reduce) return;
    win.reduce = r;
    win.reduced = Surface{};
    if (r > 1) {
        win.reduced.w = shown_w();
        win.reduced.h = shown_h();
        win.reduced.px.assign(size_t(win.reduced.w) * size_t(win.reduced.h), 0xFF000000u);
        const Surface& front = kit_front_buffer();
        if (whole_picture(front) && front.w == win.width && front.h == win.height)
            raster_reduce_rect(front, r, 0, 0, win.reduced.w, win.reduced.h, win.reduced.px.data(), win.reduced.w);
    }
    win.repaint = true;
    if (win.renderer && make_texture()) fill_texture();
}

}  // namespace

bool make_texture() {
    if (win.texture) SDL_DestroyTexture(win.texture);
    const int w = shown_w(), h = shown_h();
    // The back buffer's bytes as they are, its alpha ignored: the screen is opaque.
    win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB888,
                                    SDL_TEXTUREACCESS_STREAMING, w, h);
    if (win.texture) SDL_SetTextureBlendMode(win.texture, SDL_BLENDMODE_NONE);
    win.full_upload = true;
    win.repaint = true;
    if (!win.texture) return false;
    apply_scale_mode();
    // A new texture's content is undefined; the window starts black.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(win.texture, nullptr, &pixels, &pitch) == 0) {
        std::memset(pixels, 0, size_t(pitch) * size_t(h));
        SDL_UnlockTexture(win.texture);
    }
    return true;
}

// Where the drawing area goes in the window as it is now sized, and how.
void update_geometry() {
    if (!win.window) return;
    SDL_GetWindowSize(win.window, &win.window_w, &win.window_h);
    win.out_w = win.window_w;
    win.out_h = win.window_h;
    if (win.on_surface) {
        // A resize makes a new surface; SDL hands it out on request.
        win.surface = SDL_GetWindowSurface(win.window);
        if (win.surface) {
            win.out_w = win.surface->w;
            win.out_h = win.surface->h;
        }
    } else if (!win.renderer || SDL_GetRendererOutputSize(win.renderer, &win.out_w, &win.out_h) != 0) {
        win.out_w = win.window_w;
        win.out_h = win.window_h;
    }
    win.view = fit_viewport(win.width, win.height, win.out_w, win.out_h);
    set_reduction(frame_reduction_for(win.view, win.width, win.height, win.render_scale));
    win.whole_multiple = viewport_whole_multiple(win.view, shown_w(), shown_h());
    if (win.on_surface) win.scaler = make_screen_scaler(shown_w(), shown_h(), win.view);
    apply_scale_mode();
    win.repaint = true;
}

namespace {

// What a flip changed in the texture: nothing, one rectangle, or all of it.
struct Change {
    bool all = true;
    SDL_Rect rect{0, 0, 0, 0};
};

// The part of the drawable that shows a rectangle of the drawing area, at a
// whole multiple.
SDL_Rect scaled(const SDL_Rect& r) {
    const int k = win.view.w / (shown_w() > 0 ? shown_w() : 1);
    return SDL_Rect{win.view.x + r.x * k, win.view.y + r.y * k, r.w * k, r.h * k};
}

// Shows the texture. The software renderer keeps the window's picture from one
// present to the next, so it only needs the changed rectangle copied (at a
// whole multiple; scaled by another factor every output pixel blends several,
// so the whole picture is drawn again); other renderers' back buffers are
// undefined after a present and get everything. The bars are painted black
// whenever the whole picture is drawn.
void show_texture(const Change& change = Change{}) {
    if (!win.texture) {
        SDL_RenderClear(win.renderer);
    } else if (win.software && !change.all && !win.repaint) {
        if (change.rect.w > 0 && change.rect.h > 0) {
            if (win.whole_multiple) {
                SDL_Rect to = scaled(change.rect);
                SDL_RenderCopy(win.renderer, win.texture, &change.rect, &to);
            } else {
                SDL_Rect to{win.view.x, win.view.y, win.view.w, win.view.h};
                SDL_RenderCopy(win.renderer, win.texture, nullptr, &to);
            }
        }
    } else {
        if (!view_covers_output()) SDL_RenderClear(win.renderer);
        SDL_Rect to{win.view.x, win.view.y, win.view.w, win.view.h};
        SDL_RenderCopy(win.renderer, win.texture, nullptr, &to);
        win.repaint = false;
    }
    SDL_RenderPresent(win.renderer);
}

// Draws the picture into the window's surface and sends the server only what
// changed: the scaled footprint of the changed rectangle, or everything (bars
// painted black) when the window's picture must be drawn whole.
void show_on_surface(const Surface& picture, const Change& change = Change{}) {
    SDL_Surface* s = win.surface;
    if (!s) return;
    auto* out = static_cast<uint32_t*>(s->pixels);
    const int pitch = s->pitch / 4;
    if (!whole_picture(picture) || picture.w != shown_w() || picture.h != shown_h()) {
        SDL_FillRect(s, nullptr, 0);
        SDL_UpdateWindowSurface(win.window);
        return;
    }
    if (change.all || win.repaint) {
        if (!view_covers_output()) SDL_FillRect(s, nullptr, 0);
        scale_changed(win.scaler, picture.px.data(), 0, 0, picture.w, picture.h, out, pitch);
        SDL_UpdateWindowSurface(win.window);
        win.repaint = false;
        return;
    }
    const SDL_Rect& r = change.rect;
    if (r.w <= 0 || r.h <= 0) return;  // nothing drawn since the last flip
    const Viewport drawn =
        scale_changed(win.scaler, picture.px.data(), r.x, r.y, r.x + r.w, r.y + r.h, out, pitch);
    if (drawn.w <= 0 || drawn.h <= 0) return;
    const SDL_Rect sent{drawn.x, drawn.y, drawn.w, drawn.h};
    SDL_UpdateWindowSurfaceRects(win.window, &sent, 1);
}

// What the program drew since the last flip, within the drawing area.
Change take_change(const Surface& back) {
    DirtyRect d = raster_take_back_buffer_dirty();
    if (d.x1 < 0) d.x1 = 0;
    if (d.y1 < 0) d.y1 = 0;
    if (d.x2 > back.w) d.x2 = back.w;
    if (d.y2 > back.h) d.y2 = back.h;
    if (d.x1 >= d.x2 || d.y1 >= d.y2) return Change{false, {}};  // nothing drawn since the last flip
    return Change{false, SDL_Rect{d.x1, d.y1, d.x2 - d.x1, d.y2 - d.y1}};
}

// Brings the reduced picture up to date over the change, which is then given
// in the reduced picture's pixels.
const Surface& reduce_change(const Surface& back, Change& c) {
    const int r = win.reduce;
    if (c.rect.w > 0 && c.rect.h > 0) {
        const int x1 = c.rect.x / r, y1 = c.rect.y / r;
        const int x2 = (c.rect.x + c.rect.w + r - 1) / r, y2 = (c.rect.y + c.rect.h + r - 1) / r;
        raster_reduce_rect(back, r, x1, y1, x2, y2, win.reduced.px.data(), win.reduced.w);
        c.rect = SDL_Rect{x1, y1, x2 - x1, y2 - y1};
    }
    return win.reduced;
}

// Puts the changed part of the picture into the texture.
Change upload(const Surface& picture, Change c) {
    if (!whole_picture(picture)) return Change{};
    if (!win.texture && !make_texture()) return Change{};
    const int pitch = picture.w * 4;
    if (win.full_upload) {
        SDL_UpdateTexture(win.texture, nullptr, picture.px.data(), pitch);
        win.full_upload = false;
        return Change{};
    }
    if (c.rect.w <= 0) return c;
    const uint32_t* first = picture.px.data() + size_t(c.rect.y) * size_t(picture.w) + size_t(c.rect.x);
    SDL_UpdateTexture(win.texture, &c.rect, first, pitch);
    return c;
}

// Shows the back buffer just flipped.
void show(const Surface& back) {
    if (whole_picture(back) && (back.w != win.width || back.h != win.height)) {
        // A frame of another size: everything is worked out (and made) again.
        win.width = back.w;
        win.height = back.h;
        win.reduce = 0;
        update_geometry();
    }
    Change c = take_change(back);
    const Surface& picture = win.reduce > 1 && whole_picture(back) ? reduce_change(back, c) : back;
    if (!win.on_surface) {
        show_texture(upload(picture, c));
        return;
    }
    show_on_surface(picture, c);
}

}  // namespace

// Draws the window again from the texture, or from what the last flip showed.
void repaint_window() {
    win.repaint = true;
    if (win.on_surface) show_on_surface(last_shown());
    else if (win.renderer) show_texture();
}

void renew_texture() {
    if (win.renderer && make_texture()) fill_texture();
}

}  // namespace sdl_provider

using namespace sdl_provider;

void provider_present(const Surface& back) {
    if (!win.open || (!win.renderer && !win.surface) || window_lost()) return;
    const bool on_grid = !pacing.vsync_holds;
    const Micros due = on_grid ? grid_due() : 0;
    const bool paced = pace_flip_before();
    // A driver may block for the blank in the upload as well as in the present,
    // so both count as the time the flip waited.
    const Micros before = now_us();
    show(back);
    note_flip(before, paced);
    polling.sdl_called = true;
    if (on_grid) sleep_until(due);
}
