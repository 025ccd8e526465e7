// kit.h — every call the engine makes into the platform.
//
// Plain functions over integer handles. A make or load that fails gives -1;
// drawing with or onto a failed handle does nothing. Strings that are shown or
// name fonts are Shift-JIS (code page 932); paths are plain bytes.
//
// The implementation is split in two: the core (raster, pictures, files,
// fonts, sound) is shared, and a provider (sdl for the desktop, headless for
// tests) supplies the window, input, clock and display. See kit_internal.h.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- lifecycle

// Settings taken before kit_init (start-up calls them in this order).
void kit_set_graphics_mode(int width, int height, int bits, int refresh_hz);
void kit_set_windowed(int windowed);
void kit_set_wait_vsync(int wait);
void kit_set_run_always(int run_always);
void kit_set_window_title(const char* title);
void kit_set_close_disabled(int disabled);  // close button only raises the close request

// Desktop settings around the drawing area, also taken before kit_init. The
// drawing area keeps its size; the window shows it scaled to fit.
void kit_set_fullscreen(int on);       // start in desktop fullscreen; after kit_init, switch now
void kit_set_window_scale(int scale);  // start with a window of scale x the drawing area (1..8)
void kit_set_verbose(int on);          // let the platform libraries' own log lines through
// Draws the frame k times larger (1..3) inside the kit, so that text is set
// at the display's resolution; the program keeps its own coordinates and sizes
// and the kit maps them. 0 (the default) lets the desktop provider choose from
// the display the window opens on; the headless provider then takes 1. Files
// made from the screen (BMPs, thumbnails) keep the program's size.
constexpr int KIT_MAX_RENDER_SCALE = 3;
void kit_set_render_scale(int k);
int kit_render_scale();  // the scale in force since kit_init (1 before)
// The name the kit's and the engine's lines on stderr begin with ("velmora"
// unless a tool sets its own); kept across kit_init and kit_end.
void kit_set_program_name(const char* name);
const char* kit_program_name();
// The window's icon, 0xAARRGGBB row-major; the pixels are copied.
void kit_set_window_icon(const uint32_t* argb, int w, int h);

int kit_init();  // 0, or -1 when the platform cannot start
void kit_end();  // closes the window, stops every sound, frees every handle

// Ends the process with the given status. The headless provider lets a test
// observe this instead (it throws HeadlessExit, see headless.h).
[[noreturn]] void kit_exit(int status);

// ---------------------------------------------------------------- colours

using KitColor = uint32_t;  // 0x00RRGGBB
constexpr KitColor kit_color(int r, int g, int b) {
    return (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
}

// ---------------------------------------------------------------- surfaces and pictures

// Reserved draw targets.
constexpr int KIT_BACK_BUFFER = -2;   // what the next flip shows; keeps its content
constexpr int KIT_FRONT_BUFFER = -3;  // what the last flip showed; only copied from

int kit_make_surface(int w, int h, int with_alpha);  // cleared: transparent black / black
int kit_make_image(int w, int h);                    // no alpha, receives copies, never a target
int kit_load_image(const char* path);                // PNG, JPEG, BMP; -1 when missing or broken
int kit_derive_image(int x, int y, int w, int h, int source);  // copy of a rectangle
void kit_delete_image(int handle);  // invalid and deleted handles are ignored
int kit_image_size(int handle, int* w, int* h);  // 0, or -1 for an invalid handle
int kit_image_has_alpha(int handle);

// Pixels as 0xAARRGGBB, row-major, for tests and tools; null for an invalid handle.
// The two reserved targets are readable too. These are the kit's own pixels:
// w and h are kit_render_scale() times the size kit_image_size reports.
const uint32_t* kit_image_pixels(int handle, int* w, int* h);

void kit_set_color_key(int r, int g, int b);  // pure key colour is transparent in pictures without alpha

// ---------------------------------------------------------------- targets

void kit_set_draw_target(int handle);
int kit_draw_target();
void kit_clear_draw_target();  // black with alpha 0
// Copies (x1,y1)-(x2,y2), right and bottom edges excluded, of the current
// target into an image of exactly that size; otherwise copies nothing.
void kit_copy_target_to_image(int x1, int y1, int x2, int y2, int image);

// ---------------------------------------------------------------- blend state

enum KitBlendMode { KIT_BLEND_NONE = 0, KIT_BLEND_ALPHA = 1, KIT_BLEND_PREMULTIPLIED = 2 };
void kit_set_blend(int mode, int alpha);  // alpha clamped to 0..255
void kit_set_draw_brightness(int r, int g, int b);

// ---------------------------------------------------------------- drawing primitives

void kit_draw_image(int x, int y, int handle, int transparent);
void kit_draw_image_part(int dx, int dy, int sx, int sy, int w, int h, int handle, int transparent);
void kit_draw_image_rotated(int cx, int cy, double scale, double angle, int handle, int transparent);
void kit_draw_image_stretched(int x1, int y1, int x2, int y2, int handle, int transparent);
void kit_fill_box(int x1, int y1, int x2, int y2, KitColor color);

// ---------------------------------------------------------------- filters (in place)

void kit_blur_image(int handle, int width, int strength);
void kit_halve_image(int handle);

// ---------------------------------------------------------------- presentation

void kit_flip();  // waits for the display's next refresh, then shows the back buffer

// ---------------------------------------------------------------- input, clock, messages

constexpr int KIT_KEY_RETURN = 0x1C;
constexpr int KIT_KEY_NUMPAD_ENTER = 0x9C;
constexpr int KIT_KEY_SPACE = 0x39;
constexpr int KIT_KEY_LSHIFT = 0x2A;
constexpr int KIT_KEY_LCONTROL = 0x1D;
constexpr int KIT_KEY_RCONTROL = 0x9D;
constexpr int KIT_KEY_A = 0x1E;
constexpr int KIT_KEY_CAPSLOCK = 0x3A;
constexpr int KIT_KEY_KANA = 0x70;
constexpr int KIT_KEY_KANJI = 0x94;
constexpr int KIT_KEY_ESCAPE = 0x01;
constexpr int KIT_KEY_H = 0x23;
constexpr int KIT_KEY_M = 0x32;
constexpr int KIT_KEY_C = 0x2E;
constexpr int KIT_KEY_V = 0x2F;
constexpr int KIT_KEY_F1 = 0x3B;
constexpr int KIT_KEY_UP = 0xC8;
constexpr int KIT_KEY_PGUP = 0xC9;
constexpr int KIT_KEY_LEFT = 0xCB;
constexpr int KIT_KEY_RIGHT = 0xCD;
constexpr int KIT_KEY_DOWN = 0xD0;
constexpr int KIT_KEY_PGDN = 0xD1;
constexpr int KIT_KEY_DELETE = 0xD3;

constexpr int KIT_MOUSE_LEFT = 1;
constexpr int KIT_MOUSE_RIGHT = 2;
constexpr int KIT_MOUSE_MIDDLE = 4;

// Handles the window's pending messages: 0, or -1 once the window is gone. On
// the desktop, a pump that follows nothing but questions about the input (or
// the clock) since the last one, with no drawing, flip, file read or sleep in
// between, blocks until input or a window event arrives, for a short while at
// most: a loop that waits for the reader costs next to nothing.
int kit_pump();
// The same for a wait with an end of its own: never blocks past the moment
// kit_now_ms() reaches deadline_ms. Loops with a time limit should use it.
int kit_pump_until(int deadline_ms);
int kit_key_held(int code);
int kit_mouse_buttons();
void kit_mouse_position(int* x, int* y);
int kit_window_active();
int kit_close_requested();
// Waits for release, then a press; sleeps 1 ms a poll. Returns early when the
// window is gone or a close is requested.
void kit_wait_any_input();
int kit_now_ms();           // 31-bit milliseconds, wraps to 0
// Gamepads, as one: the buttons held on any connected pad (a press and
// release between two pumps reads as held until the next pump), named by
// their place on a common controller layout.
enum KitPadButton {
    KIT_PAD_A = 1 << 0,
    KIT_PAD_B = 1 << 1,
    KIT_PAD_X = 1 << 2,
    KIT_PAD_Y = 1 << 3,
    KIT_PAD_BACK = 1 << 4,
    KIT_PAD_START = 1 << 5,
    KIT_PAD_LB = 1 << 6,
    KIT_PAD_RB = 1 << 7,
    KIT_PAD_UP = 1 << 8,
    KIT_PAD_DOWN = 1 << 9,
    KIT_PAD_LEFT = 1 << 10,
    KIT_PAD_RIGHT = 1 << 11,
};
int kit_pad_buttons();
// Axes of the pads, -32768..32767 (triggers 0..32767); the one furthest from
// rest when several pads are connected.
enum KitPadAxis { KIT_PAD_LEFT_X = 0, KIT_PAD_LEFT_Y = 1, KIT_PAD_RIGHT_TRIGGER = 2, KIT_PAD_AXES = 3 };
int kit_pad_axis(int axis);
// Mouse wheel steps turned since the last call (positive away from the reader,
// that is up); taking them clears them.
int kit_take_wheel();

// ---------------------------------------------------------------- files

// Opening reads nothing: a file is read a chunk at a time as its bytes are
// asked for. Only regular files open; a FIFO, a device or a folder fails at
// once without blocking.
int kit_file_open(const char* path);  // 0 when it cannot be opened, -1 out of handles
// From now on the file reads as if it ended after bytes (or where it ends, if
// sooner): a reader that can use only so much never reads more.
void kit_file_set_read_limit(int handle, int bytes);
int kit_file_size(const char* path);  // -1 when it cannot be opened or is over 2 GiB
// 1 when path is a regular file that could be opened for reading, else 0.
// Reads nothing.
int kit_file_exists(const char* path);
// Where path leads once every symbolic link in it is followed: 1 to a place
// inside the working directory, 0 outside it (or when the way cannot be
// followed: a loop of links, a folder that may not be searched), -1 when
// nothing is there. Opens nothing.
int kit_file_within_working_folder(const char* path);
// What keeps path from being read, for the message that says so.
enum KitFileProblem { KIT_FILE_READABLE = 0, KIT_FILE_MISSING, KIT_FILE_NOT_REGULAR, KIT_FILE_UNREADABLE };
int kit_file_problem(const char* path);
// A path as a message line echoes it: at most 300 characters (a UTF-8
// sequence counts as one and is never split, any other byte as one), and an
// ellipsis (U+2026, in UTF-8) where it was cut.
constexpr int KIT_SHOWN_PATH_CHARACTERS = 300;
struct KitShownPath {
    char text[KIT_SHOWN_PATH_CHARACTERS * 4 + 4];
};
KitShownPath kit_shown_path(const char* path);
void kit_file_seek(int handle, int offset);
int kit_file_read_byte(int handle);  // 0xFF past the end, 0 for an invalid handle
void kit_file_close(int handle);     // 0 and -1 ignored
// Reads at most limit-1 bytes up to CR LF (consumed, not stored); never splits
// a Shift-JIS pair; -1 at end of file with the buffer untouched.
int kit_file_read_line(char* buffer, int limit, int handle);

// Lenient decimal: blanks, optional sign, digits up to the first other byte; 0 without digits.
int kit_parse_int(const char* text);

// Replaces a file atomically: a temporary beside it, flushed, then renamed over.
// 0 on success, -1 when nothing was changed.
int kit_write_file(const char* path, const void* data, int size);

// A set of files in one folder that is replaced as one (a save slot): members
// names every file the set may hold, record the path of its commit record in
// the same folder. The temporaries are the members' names with ".new" added.
struct KitFileSet {
    const char* record;
    const char* const* members;
    int member_count;
};
struct KitFileWrite {
    const char* path;  // one of the set's members
    const void* data;
    int size;
};
// Replaces the files given as one: whatever happens meanwhile (a failure, a
// full disk, a kill, a crash), once kit_settle_files has run every member is
// wholly old or wholly new. 0, or the errno of the failure; a failure leaves
// every member as it was, unless it came after the commit record was
// written, when the next kit_settle_files completes the replacement.
int kit_commit_files(const KitFileSet& set, const KitFileWrite* files, int count);
// Completes a committed replacement that was cut short, or discards one that
// was not committed, and removes every temporary of the set (also the
// <member>.tmp-XXXXXX files that earlier versions left). Run before a set is
// read. 0, or the errno of what could not be done.
int kit_settle_files(const KitFileSet& set);
// Whether a file can be created in folder ("" for the working directory):
// 0, or the errno that refused it (EACCES, EROFS, ...). Creates a file of its
// own and removes it at once.
int kit_folder_writable(const char* folder);

// 24-bit bottom-up BMP of a rectangle of the current draw target, in memory.
// Returns the byte count written into out (which must hold kit_bmp_size bytes).
int kit_bmp_size(int w, int h);
int kit_encode_bmp(int x1, int y1, int x2, int y2, uint8_t* out);
int kit_save_bmp(int x1, int y1, int x2, int y2, const char* path);

struct KitDateTime {
    int year, month, day, hour, minute, second;
};
void kit_local_time(KitDateTime* out);

// ---------------------------------------------------------------- fonts and text

constexpr int KIT_FONT_PLAIN = 0;      // one-bit, no anti-aliasing
constexpr int KIT_FONT_AA = 34;        // 8x supersampled, 65 levels
constexpr int KIT_FONT_AA_EDGE = 35;   // as 34 plus a one-pixel edge

void kit_set_premultiplied_glyphs(int on);
int kit_create_font(const char* face_sjis, int size, int thickness, int type);
void kit_delete_font(int handle);

void kit_set_default_font_face(const char* face_sjis);
void kit_set_default_font_size(int size);
void kit_set_default_font_thickness(int thickness);
void kit_set_default_font_type(int type);
int kit_default_font_size();
int kit_default_font_type();

// Shift-JIS text as UTF-8 into out (size bytes, always ended by a zero
// when size > 0); bytes that draw nothing or do not convert are left out, and
// a character that does not fit whole is not begun. The bytes written.
int kit_sjis_to_utf8(const char* sjis, char* out, int size);

// Formats into a 2048-byte buffer; the top of the cell at y, the pen at x.
void kit_draw_text_font(int x, int y, KitColor color, int font, const char* format, ...);
void kit_draw_text(int x, int y, KitColor color, const char* format, ...);
void kit_draw_text_edge(int x, int y, KitColor color, KitColor edge, const char* format, ...);

// Vertical setting of one character (the first of the Shift-JIS text) with a
// font handle: the face's vertical form (OpenType vert/vrt2) where it has one,
// else its ordinary glyph, in the em square whose top-left is (x, y); a form
// narrower than the square is centred across it. Edged fonts edge in black.
void kit_draw_char_vertical(int x, int y, KitColor color, int font, const char* character);
// The pixels the pen moves over text drawn with a font (0: the default font).
int kit_text_width(int font, const char* text);

// ---------------------------------------------------------------- sound

// KIT_PLAY_WAIT returns when the sound has ended, or early when the window is
// gone or a close is requested (the sound plays on until the caller stops it).
enum KitPlayMode { KIT_PLAY_WAIT = 0, KIT_PLAY_BACK = 1, KIT_PLAY_LOOP = 2 };

int kit_load_sound(const char* path);  // WAV or MP3; -1 when it cannot be decoded
void kit_play_sound(int handle, int mode);  // always from the start
void kit_set_sound_volume(int handle, int volume);  // 0..255 on the decibel scale
void kit_stop_sound(int handle);
void kit_delete_sound(int handle);  // stops first
int kit_sound_playing(int handle);  // voices sounding now
int kit_sound_volume(int handle);   // the last volume set, -1 for an invalid handle
// Every sound plays on a channel (effects unless told otherwise); a channel's
// gain multiplies, as linear amplitude, whatever volume its sounds are set
// to. 1 (the default) leaves the samples exactly as they were; 0 is silence.
enum KitChannel { KIT_CHANNEL_EFFECTS = 0, KIT_CHANNEL_MUSIC = 1, KIT_CHANNELS = 2 };
void kit_set_sound_channel(int handle, int channel);
void kit_set_channel_gain(int channel, float gain);  // clamped to 0..1
float kit_channel_gain(int channel);
// A second factor over a channel's gain, for lowering the music while the
// text is spoken; 1 (the start value) multiplies nothing, so the samples
// stay exactly as they were.
void kit_set_channel_duck(int channel, float factor);  // clamped to 0..1
float kit_channel_duck(int channel);
// The gain for a volume setting in hundredths of a decibel (-10000 is silence).
int kit_volume_gain_hundredths_db(int volume);

// ---------------------------------------------------------------- clipboard

// Puts UTF-8 text on the desktop's clipboard; the headless provider keeps it
// for the test to read. Nothing happens before kit_init.
void kit_set_clipboard_text(const char* utf8);
