// Display device and error reporting.
#include "display/ddutil.h"

#include <cstdio>
#include <cstring>

#include "display/grafika.h"
#include "display/setup_link.h"
#include "display/render_state.h"
#include "platform/msgbox.h"
#include "platform/raster.h"
#include "platform/window.h"
#include "base/routines.h"

using namespace platform;

// A flag, not a window handle. It turns 1 as soon as the window exists and stays so even if
// init_display then fails.
int main_window = 0;
DisplayDriver* direct_draw = nullptr;
// Another pointer to the direct_draw object, as direct3d is too. Only direct_draw is deleted;
// release_display also uses this one to tell whether it has already run.
DisplayDriver* direct_draw4 = nullptr;
DisplayDriver* direct3d = nullptr;
Surface* primary_surface = nullptr;
Surface* back_buffer = nullptr;
Surface* z_buffer = nullptr;
// Built on back_buffer and z_buffer, so it is made after them and deleted before them.
RasterDevice* d3d_device = nullptr;
DisplayViewport* d3d_viewport = nullptr;
// The virtual screen's size until a mode is set, so conversions never divide by zero.
int display_width = 640, display_height = 480, display_bpp = 0;
// Its bit count is 0 until init_display sets it; set_display_mode falls back to FORMAT_Z16 in that
// case.
PixelFormat z_buffer_format;
// Filled by create_3d_device. A bit count of 0 means no offered format fitted, and
// texture_set_load then takes FORMAT_565.
PixelFormat texture_pixel_format;
// Read by choose_texture_format, so it has to be set before create_3d_device runs;
// set_display_mode does so.
uint8_t prefer_16bit_textures = 0;
uint8_t colour_key_textures = 0;
// Written by every check_dd_result call, so a later success puts it back to 0.
int last_dd_result = 0;
int arrow_cursor = 0;
// Filled by init_display for 15 and 16-bit modes only; in other modes it keeps what it held
// before.
ChannelLayout channel_layout;
// The order of this list matters, because choose_texture_format lets a later format win over an
// equal earlier one.
std::vector<PixelFormat> offered_texture_formats = texture_formats();

namespace {
// Adds a DirectDraw error number to the common base of these codes: dd(450) is 0x887601C2. The sum
// is done unsigned, as the result has its top bit set and would overflow a signed int; the cast
// makes it negative, like the int32_t results it is compared with.
constexpr int32_t dd(int n) { return int32_t(0x88760000u + uint32_t(n)); }
} // namespace

// clang-format off
const DdErrorName dd_error_names[DD_ERROR_NAME_COUNT] = {
    {int32_t(0x80004001u), "DDERR_UNSUPPORTED"}, {int32_t(0x80004005u), "DDERR_GENERIC"},
    {int32_t(0x800401F0u), "DDERR_NOTINITIALIZED"}, {int32_t(0x8007000Eu), "DDERR_OUTOFMEMORY"},
    {int32_t(0x80070057u), "DDERR_INVALIDPARAMS"}, {dd(5), "DDERR_ALREADYINITIALIZED"},
    {dd(10), "DDERR_CANNOTATTACHSURFACE"}, {dd(20), "DDERR_CANNOTDETACHSURFACE"},
    {dd(40), "DDERR_CURRENTLYNOTAVAIL"}, {dd(55), "DDERR_EXCEPTION"}, {dd(90), "DDERR_HEIGHTALIGN"},
    {dd(95), "DDERR_INCOMPATIBLEPRIMARY"}, {dd(100), "DDERR_INVALIDCAPS"}, {dd(110), "DDERR_INVALIDCLIPLIST"},
    {dd(120), "DDERR_INVALIDMODE"}, {dd(130), "DDERR_INVALIDOBJECT"}, {dd(145), "DDERR_INVALIDPIXELFORMAT"},
    {dd(150), "DDERR_INVALIDRECT"}, {dd(160), "DDERR_LOCKEDSURFACES"}, {dd(170), "DDERR_NO3D"},
    {dd(180), "DDERR_NOALPHAHW"}, {dd(205), "DDERR_NOCLIPLIST"}, {dd(210), "DDERR_NOCOLORCONVHW"},
    {dd(212), "DDERR_NOCOOPERATIVELEVELSET"}, {dd(215), "DDERR_NOCOLORKEY"}, {dd(220), "DDERR_NOCOLORKEYHW"},
    {dd(222), "DDERR_NODIRECTDRAWSUPPORT"}, {dd(225), "DDERR_NOEXCLUSIVEMODE"}, {dd(230), "DDERR_NOFLIPHW"},
    {dd(240), "DDERR_NOGDI"}, {dd(250), "DDERR_NOMIRRORHW"}, {dd(255), "DDERR_NOTFOUND"},
    {dd(260), "DDERR_NOOVERLAYHW"}, {dd(270), "DDERR_OVERLAPPINGRECTS"}, {dd(280), "DDERR_NORASTEROPHW"},
    {dd(290), "DDERR_NOROTATIONHW"}, {dd(310), "DDERR_NOSTRETCHHW"}, {dd(316), "DDERR_NOT4BITCOLOR"},
    {dd(317), "DDERR_NOT4BITCOLORINDEX"}, {dd(320), "DDERR_NOT8BITCOLOR"}, {dd(330), "DDERR_NOTEXTUREHW"},
    {dd(335), "DDERR_NOVSYNCHW"}, {dd(340), "DDERR_NOZBUFFERHW"}, {dd(350), "DDERR_NOZOVERLAYHW"},
    {dd(360), "DDERR_OUTOFCAPS"}, {dd(380), "DDERR_OUTOFVIDEOMEMORY"}, {dd(382), "DDERR_OVERLAYCANTCLIP"},
    {dd(384), "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"}, {dd(387), "DDERR_PALETTEBUSY"},
    {dd(400), "DDERR_COLORKEYNOTSET"}, {dd(410), "DDERR_SURFACEALREADYATTACHED"},
    {dd(420), "DDERR_SURFACEALREADYDEPENDENT"}, {dd(430), "DDERR_SURFACEBUSY"}, {dd(435), "DDERR_CANTLOCKSURFACE"},
    {dd(440), "DDERR_SURFACEISOBSCURED"}, {dd(450), "DDERR_SURFACELOST"}, {dd(460), "DDERR_SURFACENOTATTACHED"},
    {dd(470), "DDERR_TOOBIGHEIGHT"}, {dd(480), "DDERR_TOOBIGSIZE"}, {dd(490), "DDERR_TOOBIGWIDTH"},
    {dd(510), "DDERR_UNSUPPORTEDFORMAT"}, {dd(520), "DDERR_UNSUPPORTEDMASK"}, {dd(521), "DDERR_INVALIDSTREAM"},
    {dd(537), "DDERR_VERTICALBLANKINPROGRESS"}, {dd(540), "DDERR_WASSTILLDRAWING"}, {dd(560), "DDERR_XALIGN"},
    {dd(561), "DDERR_INVALIDDIRECTDRAWGUID"}, {dd(562), "DDERR_DIRECTDRAWALREADYCREATED"},
    {dd(563), "DDERR_NODIRECTDRAWHW"}, {dd(564), "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {dd(565), "DDERR_NOEMULATION"}, {dd(566), "DDERR_REGIONTOOSMALL"}, {dd(567), "DDERR_CLIPPERISUSINGHWND"},
    {dd(568), "DDERR_NOCLIPPERATTACHED"}, {dd(569), "DDERR_NOHWND"}, {dd(570), "DDERR_HWNDSUBCLASSED"},
    {dd(571), "DDERR_HWNDALREADYSET"}, {dd(572), "DDERR_NOPALETTEATTACHED"}, {dd(573), "DDERR_NOPALETTEHW"},
    {dd(574), "DDERR_BLTFASTCANTCLIP"}, {dd(575), "DDERR_NOBLTHW"}, {dd(576), "DDERR_NODDROPSHW"},
    {dd(577), "DDERR_OVERLAYNOTVISIBLE"}, {dd(578), "DDERR_NOOVERLAYDEST"}, {dd(579), "DDERR_INVALIDPOSITION"},
    {dd(580), "DDERR_NOTAOVERLAYSURFACE"}, {dd(581), "DDERR_EXCLUSIVEMODEALREADYSET"},
    {dd(582), "DDERR_NOTFLIPPABLE"}, {dd(583), "DDERR_CANTDUPLICATE"}, {dd(584), "DDERR_NOTLOCKED"},
    {dd(585), "DDERR_CANTCREATEDC"}, {dd(586), "DDERR_NODC"}, {dd(587), "DDERR_WRONGMODE"},
    {dd(588), "DDERR_IMPLICITLYCREATED"}, {dd(589), "DDERR_NOTPALETTIZED"}, {dd(590), "DDERR_UNSUPPORTEDMODE"},
    {dd(591), "DDERR_NOMIPMAPHW"}, {dd(592), "DDERR_INVALIDSURFACETYPE"}, {dd(600), "DDERR_NOOPTIMIZEHW"},
    {dd(601), "DDERR_NOTLOADED"}, {dd(602), "DDERR_NOFOCUSWINDOW"}, {dd(620), "DDERR_DCALREADYCREATED"},
    {dd(630), "DDERR_NONONLOCALVIDMEM"}, {dd(640), "DDERR_CANTPAGELOCK"}, {dd(660), "DDERR_CANTPAGEUNLOCK"},
    {dd(680), "DDERR_NOTPAGELOCKED"}, {dd(690), "DDERR_MOREDATA"}, {dd(691), "DDERR_EXPIRED"},
    {dd(695), "DDERR_VIDEONOTACTIVE"}, {dd(699), "DDERR_DEVICEDOESNTOWNSURFACE"},
    {dd(700), "D3DERR_BADMAJORVERSION"}, {dd(701), "D3DERR_BADMINORVERSION"}, {dd(705), "D3DERR_INVALID_DEVICE"},
    {dd(706), "D3DERR_INITFAILED"}, {dd(707), "D3DERR_DEVICEAGGREGATED"},
    {dd(710), "D3DERR_EXECUTE_CREATE_FAILED"}, {dd(711), "D3DERR_EXECUTE_DESTROY_FAILED"},
    {dd(712), "D3DERR_EXECUTE_LOCK_FAILED"}, {dd(713), "D3DERR_EXECUTE_UNLOCK_FAILED"},
    {dd(714), "D3DERR_EXECUTE_LOCKED"}, {dd(715), "D3DERR_EXECUTE_NOT_LOCKED"}, {dd(716), "D3DERR_EXECUTE_FAILED"},
    {dd(717), "D3DERR_EXECUTE_CLIPPED_FAILED"}, {dd(720), "D3DERR_TEXTURE_NO_SUPPORT"},
    {dd(721), "D3DERR_TEXTURE_CREATE_FAILED"}, {dd(722), "D3DERR_TEXTURE_DESTROY_FAILED"},
    {dd(723), "D3DERR_TEXTURE_LOCK_FAILED"}, {dd(724), "D3DERR_TEXTURE_UNLOCK_FAILED"},
    {dd(725), "D3DERR_TEXTURE_LOAD_FAILED"}, {dd(726), "D3DERR_TEXTURE_SWAP_FAILED"},
    {dd(727), "D3DERR_TEXTURE_LOCKED"}, {dd(728), "D3DERR_TEXTURE_NOT_LOCKED"},
    {dd(729), "D3DERR_TEXTURE_GETSURF_FAILED"}, {dd(730), "D3DERR_MATRIX_CREATE_FAILED"},
    {dd(731), "D3DERR_MATRIX_DESTROY_FAILED"}, {dd(732), "D3DERR_MATRIX_SETDATA_FAILED"},
    {dd(733), "D3DERR_MATRIX_GETDATA_FAILED"}, {dd(734), "D3DERR_SETVIEWPORTDATA_FAILED"},
    {dd(735), "D3DERR_INVALIDCURRENTVIEWPORT"}, {dd(736), "D3DERR_INVALIDPRIMITIVETYPE"},
    {dd(737), "D3DERR_INVALIDVERTEXTYPE"}, {dd(738), "D3DERR_TEXTURE_BADSIZE"},
    {dd(739), "D3DERR_INVALIDRAMPTEXTURE"}, {dd(740), "D3DERR_MATERIAL_CREATE_FAILED"},
    {dd(741), "D3DERR_MATERIAL_DESTROY_FAILED"}, {dd(742), "D3DERR_MATERIAL_SETDATA_FAILED"},
    {dd(743), "D3DERR_MATERIAL_GETDATA_FAILED"}, {dd(744), "D3DERR_INVALIDPALETTE"},
    {dd(745), "D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY"}, {dd(746), "D3DERR_ZBUFF_NEEDS_VIDEOMEMORY"},
    {dd(747), "D3DERR_SURFACENOTINVIDMEM"}, {dd(750), "D3DERR_LIGHT_SET_FAILED"},
    {dd(751), "D3DERR_LIGHTHASVIEWPORT"}, {dd(752), "D3DERR_LIGHTNOTINTHISVIEWPORT"},
    {dd(760), "D3DERR_SCENE_IN_SCENE"}, {dd(761), "D3DERR_SCENE_NOT_IN_SCENE"},
    {dd(762), "D3DERR_SCENE_BEGIN_FAILED"}, {dd(763), "D3DERR_SCENE_END_FAILED"}, {dd(770), "D3DERR_INBEGIN"},
    {dd(771), "D3DERR_NOTINBEGIN"}, {dd(772), "D3DERR_NOVIEWPORTS"}, {dd(773), "D3DERR_VIEWPORTDATANOTSET"},
    {dd(774), "D3DERR_VIEWPORTHASNODEVICE"}, {dd(775), "D3DERR_NOCURRENTVIEWPORT"},
    {dd(2048), "D3DERR_INVALIDVERTEXFORMAT"}, {dd(2050), "D3DERR_COLORKEYATTACHED"},
    {dd(2060), "D3DERR_VERTEXBUFFEROPTIMIZED"}, {dd(2061), "D3DERR_VBUF_CREATE_FAILED"},
    {dd(2062), "D3DERR_VERTEXBUFFERLOCKED"}, {dd(2070), "D3DERR_ZBUFFER_NOTPRESENT"},
    {dd(2071), "D3DERR_STENCILBUFFER_NOTPRESENT"}, {dd(2072), "D3DERR_WRONGTEXTUREFORMAT"},
    {dd(2073), "D3DERR_UNSUPPORTEDCOLOROPERATION"}, {dd(2074), "D3DERR_UNSUPPORTEDCOLORARG"},
    {dd(2075), "D3DERR_UNSUPPORTEDALPHAOPERATION"}, {dd(2076), "D3DERR_UNSUPPORTEDALPHAARG"},
    {dd(2077), "D3DERR_TOOMANYOPERATIONS"}, {dd(2078), "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {dd(2079), "D3DERR_UNSUPPORTEDFACTORVALUE"}, {dd(2081), "D3DERR_CONFLICTINGRENDERSTATE"},
    {dd(2082), "D3DERR_UNSUPPORTEDTEXTUREFILTER"}, {dd(2083), "D3DERR_TOOMANYPRIMITIVES"},
    {dd(2084), "D3DERR_INVALIDMATRIX"}, {dd(2086), "D3DERR_CONFLICTINGTEXTUREPALETTE"},
};
// clang-format on

std::string dd_error_name(int32_t result)
{
    for (const DdErrorName& e : dd_error_names)
        if (e.code == result) return e.name;
    // The longest text is 24 characters and a terminator, so 40 bytes are enough. The code is
    // padded to eight digits: 1 reads 0x00000001.
    char buf[40];
    std::snprintf(buf, sizeof buf, "unknown error 0x%08X", unsigned(result));
    return buf;
}

std::string dd_result_text(int result, const char* source, int line)
{
    return "Error: " + dd_error_name(result) + " in file " + source + " at line" + std::to_string(line);
}

// Only 0 counts as success; positive codes are failures here too. A failure shows the message box
// and then ends in fatal_error, which must not return, as no value is returned after it.
int check_dd_result(int result, const char* source, int line)
{
    // Stored before the message box and fatal_error, so the code can already be read while they
    // run.
    last_dd_result = result;
    if (result == 0) return 0;
    message_box("Orvandel2", dd_result_text(result, source, line), BoxButtons::Ok, BoxIcon::Error);
    fatal_error("DirectDraw error !");
}

// Works out position and width of each channel on the assumption that blue starts at bit 0, green
// follows directly and red comes above green, with no gaps. For masks 0xF800, 0x07E0 and 0x001F,
// blue gets 5 bits at 0, green 6 at 5 and red 5 at 11. A format in another order or with unused
// bits between the channels would give wrong widths.
void compute_channel_layout(const PixelFormat& f, ChannelLayout& out)
{
    // Counts the binary digits up to the highest set bit, not the set bits: 0x1F gives 5 and 0
    // gives 0. Masks are therefore shifted down to bit 0 before they are passed in.
    auto digits = [](uint32_t v) {
        int n = 0;
        while (v) {
            v >>= 1;
            ++n;
        }
        return n;
    };
    out.blue.position = 0;
    out.blue.bits = digits(f.b_mask);
    out.green.position = out.blue.bits;
    out.green.bits = digits(f.g_mask >> out.green.position);
    out.red.position = out.blue.bits + out.green.bits;
    out.red.bits = digits(f.r_mask >> out.red.position);
    for (ChannelLayoutEntry* c : {&out.red, &out.green, &out.blue}) {
        // The shift between an 8-bit colour value and the channel: 5 bits give 3, so 255 >> 3 =
        // 31, which is also the mask. A channel wider than 8 bits would make the shift negative.
        c->scale_shift = 8 - c->bits;
        c->mask = (1 << c->bits) - 1;
    }
}

// Picks from offered_texture_formats by counting mask bits; the device and the number passed in
// have no influence. If nothing fits, *out becomes a zeroed format, which users recognise by its
// bit count of 0.
void choose_texture_format(RasterDevice*, int, PixelFormat* out)
{
    PixelFormat best{};
    // Higher than the bit count of any 32-bit mask, so the first fitting format is accepted.
    int best_alpha = 99;
    for (const PixelFormat& f : offered_texture_formats) {
        if (f.bits < 16) continue;
        int r = __builtin_popcount(f.r_mask), g = __builtin_popcount(f.g_mask), b = __builtin_popcount(f.b_mask),
            a = __builtin_popcount(f.a_mask);
        if (prefer_16bit_textures) {
            // At least five bits a colour, green no narrower than the others, and as few alpha
            // bits as possible: 5-6-5 without alpha beats 5-5-5 with one alpha bit, wherever they
            // stand in the list. A 4-4-4-4 format is refused.
            if (f.bits == 16 && r >= 5 && g >= 5 && b >= 5 && g >= r && g >= b && a <= best_alpha) {
                best = f;
                best_alpha = a;
            }
        } else if (r >= 5 && g >= 5 && b >= 5 && a >= 1) {
            // Nothing is compared here: the last format with five bits a colour and some alpha
            // wins.
            best = f;
        }
    }
    *out = best;
}

bool init_render_states()
{
    static const uint32_t states[][2] = {
        {D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE},
        {D3DRENDERSTATE_SUBPIXEL, 1},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR},
        {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},
        {D3DRENDERSTATE_SPECULARENABLE, 0},
        {D3DRENDERSTATE_WRAPU, 0},
        {D3DRENDERSTATE_WRAPV, 0},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {D3DRENDERSTATE_DITHERENABLE, 1},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA},
        {D3DRENDERSTATE_ZENABLE, 1},
        {D3DRENDERSTATE_ZWRITEENABLE, 1},
        {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_STIPPLEDALPHA, 1},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 1},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCALPHA},
        {D3DRENDERSTATE_ALPHAREF, 0},
        {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER},
        {D3DRENDERSTATE_ALPHATESTENABLE, 0},
    };
    // Rows are applied in order, so where a state stands twice the later row holds. The blend
    // factors thus end as INVSRCALPHA and SRCALPHA: the drawn pixel is weighted by 1 - alpha and
    // the one already on screen by alpha, so alpha 0 draws at full strength.
    for (const auto& s : states) d3d_device->set_render_state(s[0], s[1]);
    // The loop sets the states straight on the device, past the cache, so the cache is reset
    // afterwards; otherwise it could remember values the device no longer has.
    reset_render_state_cache();
    return true;
}

// Needs the surfaces and display_width and display_height in place, so set_display_mode calls it
// last among the things it creates. The texture format is chosen here, before textures are loaded
// for the new device.
bool create_3d_device()
{
    if (!back_buffer) return false;
    d3d_device = new RasterDevice(back_buffer, z_buffer);
    choose_texture_format(d3d_device, 0, &texture_pixel_format);
    d3d_viewport = new DisplayViewport{0, 0, display_width, display_height};
    CHECK_DD(d3d_device->set_viewport(0, 0, d3d_viewport->width, d3d_viewport->height));
    return init_render_states();
}

// The mode is checked before anything is changed, so asking for one that is not offered leaves the
// current display working. Once the old objects are released, a later failure returns false with
// the old picture surfaces already gone and the new size already stored.
bool set_display_mode(int width, int height, int bpp)
{
    PixelFormat format = display_format_for_bpp(bpp);
    bool offered = false;
    // A 15-bit request is also met by a 16-bit mode of the same size: 800 x 600 x 15 passes if 800
    // x 600 x 16 is listed. The surface format still comes from the depth asked for.
    for (const DisplayMode& m : display_modes())
        offered |= m.width == width && m.height == height && (m.bpp == bpp || (bpp == 15 && m.bpp == 16));
    if (!offered || format.bits == 0) return false;
    // The stand-in's capabilities offer mip maps and colour-keyed textures.
    prefer_16bit_textures = 1;
    colour_key_textures = 1;
    display_width = width;
    display_height = height;
    // The 0 keeps the driver object, which outlives a change of mode; only the device, viewport
    // and surfaces are made anew.
    release_display_objects(0);
    primary_surface = surface_create(width, height, format);
    back_buffer = surface_create(width, height, format);
    if (!primary_surface || !back_buffer) return false;
    // Same size as the back buffer, since the device draws to both together.
    z_buffer = surface_create(width, height, z_buffer_format.bits ? z_buffer_format : FORMAT_Z16);
    if (!z_buffer) return false;
    if (!create_3d_device()) return false;
    view_clip_left = 0;
    view_clip_top = 0;
    // The clip limits are inclusive: a width of 640 gives 639. clip_rect below takes the same
    // limits, with the horizontal pair before the vertical pair.
    view_clip_right = width - 1;
    view_clip_bottom = height - 1;
    screen_center_x = float(width / 2);
    screen_center_y = float(height / 2);
    // Scaled by width alone, with 640 as 1.0: a width of 1024 gives 1.6, whatever the height.
    projection_zoom = float(width) / 640.0f;
    // Set only after everything was created. It holds the depth asked for, so it can be 15 even
    // where the matching mode was listed as 16.
    display_bpp = bpp;
    clip_rect = ClipRect{0, width - 1, 0, height - 1};
    return true;
}

bool init_display()
{
    // Frees everything including the driver, so this can be called again; the search below also
    // needs direct_draw to be null, or it would skip every driver.
    release_display_objects(1);
    const DisplaySetup setup = configured_display();
    // The driver whose description equals the configured name byte for byte; the first wins.
    // The software driver is made without fail and runs the whole chain in every mode it
    // offers, with its one Z-buffer format: it needs no trial run in 640 x 480 x 16.
    for (const std::string& description : display_drivers()) {
        if (direct_draw || description != setup.device_name) continue;
        direct_draw = new DisplayDriver{description};
        direct_draw4 = direct_draw;
        z_buffer_format = FORMAT_Z16;
    }
    // A driver name that matches nothing ends the program, while a mode that cannot be set below
    // only shows a message and returns false.
    if (!direct_draw) fatal_error("%s", format_setup_text(3, setup.device_name).c_str());
    direct3d = direct_draw4;
    if (!set_display_mode(setup.width, setup.height, setup.bpp)) {
        message_box("Orvandel2", format_setup_text(5, ""), BoxButtons::Ok);
        return false;
    }
    // back_buffer exists here because set_display_mode succeeded.
    if (display_bpp == 15 || display_bpp == 16) compute_channel_layout(back_buffer->format, channel_layout);
    return true;
}

bool create_main_window()
{
    const DisplaySetup setup = configured_display();
    // Each side falls back by itself: a configured 0 x 600 opens a 640 x 600 window. The fallback
    // is for the window only; init_display reads the configured size again.
    int w = setup.width > 0 ? setup.width : 640, h = setup.height > 0 ? setup.height : 480;
    if (!window_create("Orvandel Tessaryne 2", w, h)) return false;
    main_window = 1;
    if (!init_display()) return false;
    arrow_cursor = 1;
    return true;
}

// Ends the scene before anything is shown, so the back buffer is handed over with its drawing
// finished. Returns 0 on both paths, so the result says nothing about whether a picture was shown.
int flip_screen()
{
    // The present converts each row once it is drawn: no wait for the whole scene between.
    end_scene_queued();
    if (!primary_surface || !back_buffer) {
        // No display: nothing to show, but the frame still counts for the program's clock.
        window_present(nullptr, 0, 0, 0);
        return 0;
    }
    // The flip shows the back buffer; the primary keeps the shown frame for reading back.
    // Surfaces in system memory are never lost and never still drawing, so it is never retried.
    display_present(back_buffer, primary_surface);
    return 0;
}

// Shows the last flipped frame again from the copy in the primary, without ending a scene or using
// the back buffer.
void present_primary_surface() { display_present(primary_surface); }

// Each pointer is set to null after its release, so repeated calls are harmless. A first
// init_display arrives with nothing created, so this relies on surface_release accepting null.
// With `all` at 0 the driver survives for the next mode.
void release_display_objects(int all)
{
    // The device goes first because it was built on the back buffer and Z-buffer released below.
    delete d3d_device;
    d3d_device = nullptr;
    delete d3d_viewport;
    d3d_viewport = nullptr;
    surface_release(back_buffer);
    back_buffer = nullptr;
    surface_release(primary_surface);
    primary_surface = nullptr;
    surface_release(z_buffer);
    z_buffer = nullptr;
    // A scene cannot outlive its device, so a new device starts with none open.
    scene_open = false;
    if (all) {
        // These two point at the object direct_draw owns, so they are only cleared; deleting them
        // as well would free it more than once.
        direct3d = nullptr;
        direct_draw4 = nullptr;
        delete direct_draw;
        direct_draw = nullptr;
    }
}

// Frees the primary surface and the images from slot 1 up, and does nothing on a second call
// because direct_draw4 is then null. With the primary gone, flip_screen takes its path without a
// display. The device, the other surfaces and direct_draw stay until release_display_objects(1).
void release_display()
{
    if (!direct_draw4) return;
    surface_release(primary_surface);
    primary_surface = nullptr;
    for (int slot = 1; slot < IMAGE_SLOT_COUNT; ++slot) unload_image(slot);
    direct_draw4 = nullptr;
}

// Tells whether a driver object exists, not whether a mode is set: it stays true when init_display
// finds the driver but fails to set the mode, and also after release_display.
bool display_exists() { return direct_draw != nullptr; }
