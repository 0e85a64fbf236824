// Batched triangles through a GL program of our own, between SDL's renderer's drawing.
#include "backend/GlBatch.h"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#define BK_GLAPI GL_APIENTRY
#else
#include <SDL2/SDL_opengl.h>
#define BK_GLAPI APIENTRY
#endif

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "bk/Log.h"

namespace bk {

// name, return type, parameters; which flavours load it.
#define BK_GL_COMMON(X)                                                                    \
    X(GetIntegerv, void, (GLenum, GLint*))                                                 \
    X(GetString, const GLubyte*, (GLenum))                                                 \
    X(IsEnabled, GLboolean, (GLenum))                                                      \
    X(Enable, void, (GLenum))                                                              \
    X(Disable, void, (GLenum))                                                             \
    X(Viewport, void, (GLint, GLint, GLsizei, GLsizei))                                    \
    X(Scissor, void, (GLint, GLint, GLsizei, GLsizei))                                     \
    X(DrawElements, void, (GLenum, GLsizei, GLenum, const void*))                          \
    X(GetError, GLenum, ())                                                                \
    X(BlendFuncSeparate, void, (GLenum, GLenum, GLenum, GLenum))                           \
    X(BlendEquationSeparate, void, (GLenum, GLenum))                                       \
    X(ActiveTexture, void, (GLenum))                                                       \
    X(CreateShader, GLuint, (GLenum))                                                      \
    X(ShaderSource, void, (GLuint, GLsizei, const GLchar* const*, const GLint*))           \
    X(CompileShader, void, (GLuint))                                                       \
    X(GetShaderiv, void, (GLuint, GLenum, GLint*))                                         \
    X(GetShaderInfoLog, void, (GLuint, GLsizei, GLsizei*, GLchar*))                        \
    X(DeleteShader, void, (GLuint))                                                        \
    X(CreateProgram, GLuint, ())                                                           \
    X(AttachShader, void, (GLuint, GLuint))                                                \
    X(BindAttribLocation, void, (GLuint, GLuint, const GLchar*))                           \
    X(LinkProgram, void, (GLuint))                                                         \
    X(GetProgramiv, void, (GLuint, GLenum, GLint*))                                        \
    X(GetProgramInfoLog, void, (GLuint, GLsizei, GLsizei*, GLchar*))                       \
    X(DeleteProgram, void, (GLuint))                                                       \
    X(UseProgram, void, (GLuint))                                                          \
    X(GetUniformLocation, GLint, (GLuint, const GLchar*))                                  \
    X(Uniform1i, void, (GLint, GLint))                                                     \
    X(Uniform2f, void, (GLint, GLfloat, GLfloat))                                          \
    X(Uniform4f, void, (GLint, GLfloat, GLfloat, GLfloat, GLfloat))                        \
    X(GenBuffers, void, (GLsizei, GLuint*))                                                \
    X(DeleteBuffers, void, (GLsizei, const GLuint*))                                       \
    X(BindBuffer, void, (GLenum, GLuint))                                                  \
    X(BufferData, void, (GLenum, GLsizeiptr, const void*, GLenum))                         \
    X(BufferSubData, void, (GLenum, GLintptr, GLsizeiptr, const void*))                    \
    X(VertexAttribPointer, void, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*)) \
    X(EnableVertexAttribArray, void, (GLuint))                                             \
    X(DisableVertexAttribArray, void, (GLuint))
#define BK_GL_DESKTOP(X)                 \
    X(EnableClientState, void, (GLenum)) \
    X(DisableClientState, void, (GLenum))
#define BK_GL_ES3(X)                                      \
    X(GenVertexArrays, void, (GLsizei, GLuint*))          \
    X(DeleteVertexArrays, void, (GLsizei, const GLuint*)) \
    X(BindVertexArray, void, (GLuint))

struct GlBatch::Gl {
#define BK_GL_POINTER(name, ret, params) ret(BK_GLAPI* name) params = nullptr;
    BK_GL_COMMON(BK_GL_POINTER)
    BK_GL_DESKTOP(BK_GL_POINTER)
    BK_GL_ES3(BK_GL_POINTER)
#undef BK_GL_POINTER

    bool load(Flavour flavour) {
        bool ok = true;
        auto get = [&ok](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
                SDL_GL_GetProcAddress(name));
            if (!fn) {
                log("renderer: no %s for drawing batches with GL", name);
                ok = false;
            }
        };
#define BK_GL_GET(name, ret, params) get(name, "gl" #name);
        BK_GL_COMMON(BK_GL_GET)
        if (flavour == Flavour::Desktop) {
            BK_GL_DESKTOP(BK_GL_GET)
        } else {
            BK_GL_ES3(BK_GL_GET)
        }
#undef BK_GL_GET
        return ok;
    }
};

namespace {

// Generic attribute 0 stands for the fixed-function position in a compatibility context; SDL
// draws with those arrays, so ours keep clear of it.
constexpr GLuint kPosition = 1, kColor = 2, kTexCoord = 3;

// The renderer's quads: two triangles of four vertices.
constexpr unsigned kQuad[6] = {0, 1, 2, 2, 1, 3};

// SDL's vertices go to the GPU as they are.
static_assert(sizeof(SDL_Vertex) == 20 && offsetof(SDL_Vertex, position) == 0 &&
                  offsetof(SDL_Vertex, color) == 8 && offsetof(SDL_Vertex, tex_coord) == 12,
              "SDL_Vertex is packed as the GPU reads it");

// u_toClip maps pixels to clip space (see draw). SDL's target textures hold row 0 at the bottom
// of GL's framebuffer, so target pixels map without a flip; a window's framebuffer holds it at
// the top, which a negative y flips.
const char* const kDesktopVertexShader = R"(#version 110
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform vec4 u_toClip;
uniform vec2 u_uvScale;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position / u_toClip.xy * 2.0 - u_toClip.zw, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord * u_uvScale;
}
)";

const char* const kDesktopFragmentShader = R"(#version 110
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

const char* const kEsVertexShader = R"(#version 300 es
in vec2 a_position;
in vec4 a_color;
in vec2 a_texCoord;
uniform vec4 u_toClip;
uniform vec2 u_uvScale;
out vec4 v_color;
out vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position * u_toClip.xy + u_toClip.zw, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord * u_uvScale;
}
)";

// highp: texture coordinates of large pictures need more than mediump's 10 bits.
const char* const kEsFragmentShader = R"(#version 300 es
precision highp float;
uniform sampler2D u_texture;
in vec4 v_color;
in vec2 v_texCoord;
out vec4 o_color;
void main() {
    o_color = v_color * texture(u_texture, v_texCoord);
}
)";

bool drawableBlend(SDL_BlendMode b) {
    return b == SDL_BLENDMODE_NONE || b == SDL_BLENDMODE_BLEND || b == SDL_BLENDMODE_ADD;
}

// SDL's OpenGL ES 2 renderer keeps pixels as they come and swaps channels in its shaders when
// a texture's and the target's formats differ; ours reads them as RGBA.
bool esReadable(SDL_Texture* t) {
    Uint32 format = 0;
    return !t || (SDL_QueryTexture(t, &format, nullptr, nullptr, nullptr) == 0 &&
                  format == SDL_PIXELFORMAT_RGBA32);
}

// The major version of an OpenGL ES context from its version string ("OpenGL ES 3.0 ..."), 0
// when it is not ES.
int esMajorVersion(const char* version) {
    int major = 0;
    if (!version || std::sscanf(version, "OpenGL ES %d", &major) != 1) return 0;
    return major;
}

}  // namespace

std::unique_ptr<GlBatch> GlBatch::create(SDL_Renderer* sdl) {
    SDL_RendererInfo info;
    if (!sdl || SDL_GetRendererInfo(sdl, &info) != 0) return nullptr;
    Flavour flavour;
    if (std::strcmp(info.name, "opengl") == 0)
        flavour = Flavour::Desktop;
    else if (std::strcmp(info.name, "opengles2") == 0)
        flavour = Flavour::Es3;
    else
        return nullptr;
    // Without non-power-of-two textures SDL may use rectangle textures, which a sampler2D cannot
    // read: their coordinates scale to pixels. Padded power-of-two textures scale below 1, fine.
    SDL_Texture* probe =
        SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 3, 3);
    float tw = 0, th = 0;
    const bool bound = probe && SDL_GL_BindTexture(probe, &tw, &th) == 0;
    if (bound) SDL_GL_UnbindTexture(probe);
    if (probe) SDL_DestroyTexture(probe);
    if (!bound || tw > 1.0f || th > 1.0f) {
        log("renderer: SDL's textures cannot be drawn by our GL program; batches go through SDL");
        return nullptr;
    }
    // Binding made the renderer's context current; another renderer may make its own current
    // later, and SDL switches back only when it has drawing of its own to send.
    std::unique_ptr<GlBatch> batch(new GlBatch(sdl, flavour));
    batch->white_ = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    const Uint32 white = 0xffffffff;
    if (!batch->white_ || SDL_UpdateTexture(batch->white_, nullptr, &white, 4) != 0) {
        log("renderer: no texture for untextured batches (%s); batches go through SDL",
            SDL_GetError());
        return nullptr;
    }
    batch->window_ = SDL_RenderGetWindow(sdl);
    batch->context_ = SDL_GL_GetCurrentContext();
    if (!batch->context_ || !batch->gl_->load(flavour)) return nullptr;
    if (flavour == Flavour::Es3) {
        const auto* version = reinterpret_cast<const char*>(batch->gl_->GetString(GL_VERSION));
        if (esMajorVersion(version) < 3) {
            log("renderer: %s is not OpenGL ES 3 (WebGL 2); batches go through SDL",
                version ? version : "the context");
            return nullptr;
        }
    }
    if (!batch->build()) {
        log("renderer: batches go through SDL");
        return nullptr;
    }
    return batch;
}

GlBatch::GlBatch(SDL_Renderer* sdl, Flavour flavour)
    : sdl_(sdl), flavour_(flavour), gl_(std::make_unique<Gl>()) {}

bool GlBatch::makeCurrent() {
    if (SDL_GL_GetCurrentContext() == context_) return true;
    return SDL_GL_MakeCurrent(window_, context_) == 0;
}

GlBatch::~GlBatch() {
    // Goes before the renderer, whose context holds these.
    if (white_) SDL_DestroyTexture(white_);
    if (!context_ || !makeCurrent()) return;
    Gl& gl = *gl_;
    if (gl.DeleteBuffers) {
        for (GLuint b : {vbo_, ibo_, quadIbo_})
            if (b) gl.DeleteBuffers(1, &b);
    }
    if (vao_ && gl.DeleteVertexArrays) gl.DeleteVertexArrays(1, &vao_);
    if (program_ && gl.DeleteProgram) gl.DeleteProgram(program_);
}

bool GlBatch::build() {
    Gl& gl = *gl_;
    const bool es = flavour_ == Flavour::Es3;
    auto compile = [&](GLenum type, const char* src) -> GLuint {
        const GLuint s = gl.CreateShader(type);
        gl.ShaderSource(s, 1, &src, nullptr);
        gl.CompileShader(s);
        GLint ok = 0;
        gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char msg[512] = {};
            gl.GetShaderInfoLog(s, sizeof msg, nullptr, msg);
            log("renderer: batch shader does not compile: %s", msg);
            gl.DeleteShader(s);
            return 0;
        }
        return s;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, es ? kEsVertexShader : kDesktopVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, es ? kEsFragmentShader : kDesktopFragmentShader);
    if (!vs || !fs) {
        if (vs) gl.DeleteShader(vs);
        if (fs) gl.DeleteShader(fs);
        return false;
    }
    GLint previous = 0;
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &previous);
    program_ = gl.CreateProgram();
    gl.AttachShader(program_, vs);
    gl.AttachShader(program_, fs);
    gl.BindAttribLocation(program_, kPosition, "a_position");
    gl.BindAttribLocation(program_, kColor, "a_color");
    gl.BindAttribLocation(program_, kTexCoord, "a_texCoord");
    gl.LinkProgram(program_);
    gl.DeleteShader(vs);  // freed with the program
    gl.DeleteShader(fs);
    GLint linked = 0;
    gl.GetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) {
        char msg[512] = {};
        gl.GetProgramInfoLog(program_, sizeof msg, nullptr, msg);
        log("renderer: batch shader does not link: %s", msg);
        return false;
    }
    uToClip_ = gl.GetUniformLocation(program_, "u_toClip");
    uUvScale_ = gl.GetUniformLocation(program_, "u_uvScale");
    uTexture_ = gl.GetUniformLocation(program_, "u_texture");
    gl.UseProgram(program_);
    gl.Uniform1i(uTexture_, 0);
    gl.UseProgram(static_cast<GLuint>(previous));
    gl.GenBuffers(1, &vbo_);
    gl.GenBuffers(1, &ibo_);
    gl.GenBuffers(1, &quadIbo_);
    if (!vbo_ || !ibo_ || !quadIbo_) return false;
    if (es) {
        // The attribute arrays and the element buffer are the vertex array's: SDL's, in the
        // default one, stay as SDL set them.
        gl.GenVertexArrays(1, &vao_);
        if (!vao_) return false;
        GLint arrayBuffer = 0;
        gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        gl.BindVertexArray(vao_);
        gl.EnableVertexAttribArray(kPosition);
        gl.EnableVertexAttribArray(kColor);
        gl.EnableVertexAttribArray(kTexCoord);
        gl.BindVertexArray(0);
        gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    }
    return true;
}

// Binds our vertex buffer with the draw's vertices in it.
void GlBatch::uploadVertices(const SDL_Vertex* v, int nv) {
    Gl& gl = *gl_;
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::size_t bytes = static_cast<std::size_t>(nv) * sizeof(SDL_Vertex);
    if (flavour_ == Flavour::Desktop) {
        // A fresh store each time: the driver need not wait for the last draw's.
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), v, GL_STREAM_DRAW);
        return;
    }
    // WebGL zeroes every new store; one kept from draw to draw is only written.
    if (bytes > vboBytes_) {
        vboBytes_ = std::max(bytes, vboBytes_ * 2);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_STREAM_DRAW);
    }
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), v);
}

// Whether every run's indices are the quad pattern, quad after quad from its first vertex.
bool GlBatch::quadIndices(const int* idx, const std::vector<Run>& runs) const {
    for (const Run& r : runs) {
        if (r.indexCount % 6 != 0 || r.vertexCount != r.indexCount / 6 * 4) return false;
        const int* in = idx + r.firstIndex;
        for (int q = 0, base = 0; q < r.indexCount; q += 6, base += 4) {
            for (int k = 0; k < 6; ++k)
                if (in[q + k] != base + static_cast<int>(kQuad[k])) return false;
        }
    }
    return true;
}

// Binds the element buffer the runs draw from: the quad one, grown to the longest run, when
// every run is quads, else this draw's indices.
void GlBatch::uploadIndices(const int* idx, int ni, const std::vector<Run>& runs) {
    Gl& gl = *gl_;
    if (quadIndices(idx, runs)) {
        std::size_t quads = 0;
        for (const Run& r : runs)
            quads = std::max(quads, static_cast<std::size_t>(r.indexCount / 6));
        if (flavour_ == Flavour::Desktop || !quadBound_ || quads > quadCount_)
            gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
        quadBound_ = true;
        if (quads > quadCount_) {
            quadCount_ = std::max(quads, quadCount_ * 2);
            std::vector<unsigned> pattern(quadCount_ * 6);
            for (std::size_t q = 0; q < quadCount_; ++q)
                for (int k = 0; k < 6; ++k)
                    pattern[q * 6 + k] = static_cast<unsigned>(q * 4) + kQuad[k];
            gl.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                          static_cast<GLsizeiptr>(pattern.size() * sizeof(unsigned)),
                          pattern.data(), GL_STATIC_DRAW);
        }
        return;
    }
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    quadBound_ = false;
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ni) * 4, idx, GL_STREAM_DRAW);
}

bool GlBatch::knownSdlBlend() {
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (SDL_GetRenderDrawBlendMode(sdl_, &mode) != 0) return false;
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    // Three vertices at one point: a triangle of no area covers no pixel.
    const SDL_Vertex none[3] = {};
    const bool queued = SDL_RenderGeometry(sdl_, nullptr, none, 3, nullptr, 0) == 0;
    SDL_SetRenderDrawBlendMode(sdl_, mode);
    return queued;
}

// SDL's viewport and scissor box for its current target texture in GL's pixels, as SDL set them
// (once its queue is sent; a scissor box counts only while the clip is on, and SDL sets it again
// when the clip comes back on). False when SDL's scale makes its figures other than GL's.
bool GlBatch::sdlViewportAndClip(bool window, int h, GLint viewport[4], GLint scissorBox[4]) const {
    float sx = 0, sy = 0;
    SDL_RenderGetScale(sdl_, &sx, &sy);
    if (sx != 1.0f || sy != 1.0f) return false;
    SDL_Rect vp{}, clip{};
    SDL_RenderGetViewport(sdl_, &vp);
    // A target's rows go up, as GL's; SDL flips a window's, `h` pixels high.
    const GLint view[4] = {vp.x, window ? h - vp.y - vp.h : vp.y, vp.w, vp.h};
    std::copy(view, view + 4, viewport);
    std::copy(view, view + 4, scissorBox);
    if (SDL_RenderIsClipEnabled(sdl_)) {
        SDL_RenderGetClipRect(sdl_, &clip);
        const GLint box[4] = {vp.x + clip.x, window ? h - vp.y - clip.y - clip.h : vp.y + clip.y,
                              clip.w, clip.h};
        std::copy(box, box + 4, scissorBox);
    }
    return true;
}

// The GL state SDL believes it set, read as our draw begins and put back as it ends. SDL keeps
// a cache of that state and sets only what it thinks has changed.
class GlBatch::SavedState {
public:
    // `blendKnown`: SDL's blend is its straight alpha blend, as knownSdlBlend made it.
    SavedState(const GlBatch& batch, bool window, int h, bool blendKnown)
        : gl_(*batch.gl_), es_(batch.flavour_ == Flavour::Es3) {
        Gl& gl = gl_;
        // Kept on the client's side of WebGL, so cheap to ask.
        gl.GetIntegerv(GL_CURRENT_PROGRAM, &program_);
        gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
        gl.GetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
        if (!blendKnown) {
            gl.GetIntegerv(GL_BLEND_SRC_RGB, &srcRgb_);
            gl.GetIntegerv(GL_BLEND_DST_RGB, &dstRgb_);
            gl.GetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha_);
            gl.GetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha_);
            gl.GetIntegerv(GL_BLEND_EQUATION_RGB, &eqRgb_);
            gl.GetIntegerv(GL_BLEND_EQUATION_ALPHA, &eqAlpha_);
        }
        if (!blendKnown || !batch.sdlViewportAndClip(window, h, viewport_, scissorBox_)) {
            gl.GetIntegerv(GL_VIEWPORT, viewport_);
            gl.GetIntegerv(GL_SCISSOR_BOX, scissorBox_);
        }
        blendOn_ = blendKnown ? GL_TRUE : gl.IsEnabled(GL_BLEND);
        scissorOn_ = gl.IsEnabled(GL_SCISSOR_TEST);
        if (!es_) {
            // ES keeps the element buffer in the vertex array, and ours has its own.
            gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer_);
#ifndef __EMSCRIPTEN__
            texture2d_ = gl.IsEnabled(GL_TEXTURE_2D);
            for (int i = 0; i < 3; ++i) clientOn_[i] = gl.IsEnabled(kClientArrays[i]);
#endif
        }
    }

    ~SavedState() {
        Gl& gl = gl_;
        if (es_) {
            gl.BindVertexArray(0);
        } else {
            gl.DisableVertexAttribArray(kPosition);
            gl.DisableVertexAttribArray(kColor);
            gl.DisableVertexAttribArray(kTexCoord);
            gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer_));
        }
        gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
        gl.UseProgram(static_cast<GLuint>(program_));
        gl.ActiveTexture(static_cast<GLenum>(activeTexture_));
        gl.Viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        gl.Scissor(scissorBox_[0], scissorBox_[1], scissorBox_[2], scissorBox_[3]);
        (scissorOn_ ? gl.Enable : gl.Disable)(GL_SCISSOR_TEST);
        (blendOn_ ? gl.Enable : gl.Disable)(GL_BLEND);
        gl.BlendFuncSeparate(static_cast<GLenum>(srcRgb_), static_cast<GLenum>(dstRgb_),
                             static_cast<GLenum>(srcAlpha_), static_cast<GLenum>(dstAlpha_));
        gl.BlendEquationSeparate(static_cast<GLenum>(eqRgb_), static_cast<GLenum>(eqAlpha_));
#ifndef __EMSCRIPTEN__
        if (!es_) {
            (texture2d_ ? gl.Enable : gl.Disable)(GL_TEXTURE_2D);
            for (int i = 0; i < 3; ++i)
                if (clientOn_[i]) gl.EnableClientState(kClientArrays[i]);
        }
#endif
    }

    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

#ifndef __EMSCRIPTEN__
    // The fixed-function arrays SDL's OpenGL renderer draws with.
    static constexpr GLenum kClientArrays[3] = {GL_VERTEX_ARRAY, GL_COLOR_ARRAY,
                                                GL_TEXTURE_COORD_ARRAY};
#endif

private:
    Gl& gl_;
    const bool es_;
    GLint program_ = 0, arrayBuffer_ = 0, elementBuffer_ = 0, activeTexture_ = 0;
    GLint viewport_[4] = {}, scissorBox_[4] = {};
    // SDL's straight alpha blend, unless asked.
    GLint srcRgb_ = GL_SRC_ALPHA, dstRgb_ = GL_ONE_MINUS_SRC_ALPHA, srcAlpha_ = GL_ONE,
          dstAlpha_ = GL_ONE_MINUS_SRC_ALPHA, eqRgb_ = GL_FUNC_ADD, eqAlpha_ = GL_FUNC_ADD;
    GLboolean blendOn_ = GL_FALSE, scissorOn_ = GL_FALSE;
#ifndef __EMSCRIPTEN__
    GLboolean texture2d_ = GL_FALSE, clientOn_[3] = {};
#endif
};

// Whether our program can draw these runs into SDL's current target.
bool GlBatch::drawable(const std::vector<Run>& runs) const {
    const bool es = flavour_ == Flavour::Es3;
    for (const Run& r : runs)
        if (!drawableBlend(r.blend) || (es && !esReadable(r.texture))) return false;
    return !es || esReadable(SDL_GetRenderTarget(sdl_));
}

void GlBatch::setUp(int w, int h, bool window, const SDL_Rect* clip, const SDL_Vertex* v, int nv,
                    const int* idx, int ni, const std::vector<Run>& runs) {
    Gl& gl = *gl_;
    const bool es = flavour_ == Flavour::Es3;
    // Our attribute arrays in place of SDL's.
    if (es) {
        gl.BindVertexArray(vao_);
    } else {
#ifndef __EMSCRIPTEN__
        for (GLenum array : SavedState::kClientArrays) gl.DisableClientState(array);
        gl.EnableVertexAttribArray(kPosition);
        gl.EnableVertexAttribArray(kColor);
        gl.EnableVertexAttribArray(kTexCoord);
#endif
    }
    gl.UseProgram(program_);
    // A window's framebuffer holds row 0 at the top: its y flips.
    // The size, negative in y for a window; the desktop's program divides by it, as it always
    // has (the same pixels to the last bit), ES's multiplies by its inverse.
    const float fw = static_cast<float>(w), fh = static_cast<float>(window ? -h : h);
    const float toClip[4] = {es ? 2.0f / fw : fw, es ? 2.0f / fh : fh, es ? -1.0f : 1.0f,
                             (es ? 1.0f : -1.0f) * (window ? 1.0f : -1.0f)};
    if (std::memcmp(toClip, toClip_, sizeof toClip) != 0) {
        std::memcpy(toClip_, toClip, sizeof toClip);
        gl.Uniform4f(uToClip_, toClip[0], toClip[1], toClip[2], toClip[3]);
    }
    uploadVertices(v, nv);
    uploadIndices(idx, ni, runs);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.Viewport(0, 0, w, h);
    if (clip) {
        gl.Enable(GL_SCISSOR_TEST);
        const int cw = clip->w > 0 ? clip->w : 0, ch = clip->h > 0 ? clip->h : 0;
        gl.Scissor(clip->x, window ? h - clip->y - ch : clip->y, cw, ch);
    } else {
        gl.Disable(GL_SCISSOR_TEST);
    }
    gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
}

void GlBatch::setBlend(SDL_BlendMode blend) {
    Gl& gl = *gl_;
    if (blend == SDL_BLENDMODE_NONE) {
        gl.Disable(GL_BLEND);
        return;
    }
    gl.Enable(GL_BLEND);
    if (blend == SDL_BLENDMODE_ADD)
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

std::size_t GlBatch::drawRuns(const std::vector<Run>& runs) {
    Gl& gl = *gl_;
    SDL_Texture* bound = nullptr;
    bool blendSet = false;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    std::size_t drawn = 0;
    for (const Run& r : runs) {
        SDL_Texture* texture = r.texture ? r.texture : white_;
        if (texture != bound) {
            float tw = 1, th = 1;
            // Drawn past, it would end up under the runs after it: the caller draws it and those.
            if (SDL_GL_BindTexture(texture, &tw, &th) != 0) break;
            bound = texture;
            if (tw != uvScale_[0] || th != uvScale_[1]) {
                uvScale_[0] = tw;
                uvScale_[1] = th;
                gl.Uniform2f(uUvScale_, tw, th);
            }
        }
        if (!blendSet || blend != r.blend) {
            blend = r.blend;
            blendSet = true;
            setBlend(blend);
        }
        const auto at = [&](std::size_t offset) {
            return reinterpret_cast<const void*>(
                static_cast<std::size_t>(r.firstVertex) * sizeof(SDL_Vertex) + offset);
        };
        gl.VertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(SDL_Vertex),
                               at(offsetof(SDL_Vertex, position)));
        gl.VertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SDL_Vertex),
                               at(offsetof(SDL_Vertex, color)));
        gl.VertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(SDL_Vertex),
                               at(offsetof(SDL_Vertex, tex_coord)));
        const std::size_t firstIndex = quadBound_ ? 0 : static_cast<std::size_t>(r.firstIndex);
        gl.DrawElements(GL_TRIANGLES, r.indexCount, GL_UNSIGNED_INT,
                        reinterpret_cast<const void*>(firstIndex * 4));
        ++drawn;
    }
    if (bound) SDL_GL_UnbindTexture(bound);  // SDL binds its next texture again
    return drawn;
}

std::size_t GlBatch::draw(int w, int h, bool window, const SDL_Rect* clip, const SDL_Vertex* v,
                          int nv, const int* idx, int ni, const std::vector<Run>& runs) {
    if (runs.empty() || nv <= 0 || ni <= 0 || w <= 0 || h <= 0) return runs.size();  // no pixels
    if (!drawable(runs)) return 0;
    // SDL's blend as SDL believes it is: in WebGL each question of state waits for the GPU
    // process, so on ES a draw of no pixels sets SDL's cache and GL to its blend mode instead.
    const bool blendKnown = flavour_ == Flavour::Es3 && knownSdlBlend();
    // What SDL queued before is drawn first, in order.
    SDL_RenderFlush(sdl_);
    if (!makeCurrent()) return 0;
    std::size_t drawn = 0;
    {
        const SavedState sdlState(*this, window, h, blendKnown);
        setUp(w, h, window, clip, v, nv, idx, ni, runs);
        drawn = drawRuns(runs);
    }
#ifndef NDEBUG
    Gl& gl = *gl_;
    for (GLenum e = gl.GetError(); e != GL_NO_ERROR; e = gl.GetError())
        log("renderer: GL error 0x%x drawing batches", static_cast<unsigned>(e));
#endif
    if (drawn < runs.size()) {
        static bool told = false;
        if (!told)
            log("renderer: cannot bind a texture for drawing (%s); SDL draws from there on",
                SDL_GetError());
        told = true;
    }
    return drawn;
}

}  // namespace bk
