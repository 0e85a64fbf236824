// Batched triangles through a GL program of our own, between SDL's OpenGL renderer's drawing.
#include "backend/GlBatch.h"

#ifndef __EMSCRIPTEN__
#include <SDL2/SDL_opengl.h>
#endif

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "bk/Log.h"

namespace bk {

#ifdef __EMSCRIPTEN__

// The browser draws through SDL's renderer.
struct GlBatch::Gl {};
std::unique_ptr<GlBatch> GlBatch::create(SDL_Renderer*) {
    return nullptr;
}
GlBatch::GlBatch(SDL_Renderer* sdl) : sdl_(sdl), gl_(std::make_unique<Gl>()) {}
GlBatch::~GlBatch() = default;
bool GlBatch::draw(int, int, bool, const SDL_Rect*, const SDL_Vertex*, int, const int*, int,
                   const std::vector<Run>&) {
    return false;
}

#else

struct GlBatch::Gl {
    // clang-format off
    void (APIENTRY* GetIntegerv)(GLenum, GLint*) = nullptr;
    GLboolean (APIENTRY* IsEnabled)(GLenum) = nullptr;
    void (APIENTRY* Enable)(GLenum) = nullptr;
    void (APIENTRY* Disable)(GLenum) = nullptr;
    void (APIENTRY* EnableClientState)(GLenum) = nullptr;
    void (APIENTRY* DisableClientState)(GLenum) = nullptr;
    void (APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (APIENTRY* Scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (APIENTRY* DrawElements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
    GLenum (APIENTRY* GetError)() = nullptr;
    // clang-format on
    PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate = nullptr;
    PFNGLBLENDEQUATIONSEPARATEPROC BlendEquationSeparate = nullptr;
    PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC UseProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC Uniform1i = nullptr;
    PFNGLUNIFORM1FPROC Uniform1f = nullptr;
    PFNGLUNIFORM2FPROC Uniform2f = nullptr;
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray = nullptr;

    bool load() {
        bool ok = true;
        auto get = [&ok](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)> >(
                SDL_GL_GetProcAddress(name));
            if (!fn) {
                log("renderer: no %s for drawing batches with GL", name);
                ok = false;
            }
        };
        get(GetIntegerv, "glGetIntegerv");
        get(IsEnabled, "glIsEnabled");
        get(Enable, "glEnable");
        get(Disable, "glDisable");
        get(EnableClientState, "glEnableClientState");
        get(DisableClientState, "glDisableClientState");
        get(Viewport, "glViewport");
        get(Scissor, "glScissor");
        get(DrawElements, "glDrawElements");
        get(GetError, "glGetError");
        get(BlendFuncSeparate, "glBlendFuncSeparate");
        get(BlendEquationSeparate, "glBlendEquationSeparate");
        get(ActiveTexture, "glActiveTexture");
        get(CreateShader, "glCreateShader");
        get(ShaderSource, "glShaderSource");
        get(CompileShader, "glCompileShader");
        get(GetShaderiv, "glGetShaderiv");
        get(GetShaderInfoLog, "glGetShaderInfoLog");
        get(DeleteShader, "glDeleteShader");
        get(CreateProgram, "glCreateProgram");
        get(AttachShader, "glAttachShader");
        get(BindAttribLocation, "glBindAttribLocation");
        get(LinkProgram, "glLinkProgram");
        get(GetProgramiv, "glGetProgramiv");
        get(GetProgramInfoLog, "glGetProgramInfoLog");
        get(DeleteProgram, "glDeleteProgram");
        get(UseProgram, "glUseProgram");
        get(GetUniformLocation, "glGetUniformLocation");
        get(Uniform1i, "glUniform1i");
        get(Uniform1f, "glUniform1f");
        get(Uniform2f, "glUniform2f");
        get(GenBuffers, "glGenBuffers");
        get(DeleteBuffers, "glDeleteBuffers");
        get(BindBuffer, "glBindBuffer");
        get(BufferData, "glBufferData");
        get(VertexAttribPointer, "glVertexAttribPointer");
        get(EnableVertexAttribArray, "glEnableVertexAttribArray");
        get(DisableVertexAttribArray, "glDisableVertexAttribArray");
        return ok;
    }
};

namespace {

// Generic attribute 0 stands for the fixed-function position in a compatibility context; SDL
// draws with those arrays, so ours keep clear of it.
constexpr GLuint kPosition = 1, kColor = 2, kTexCoord = 3;

// SDL's target textures hold row 0 at the bottom of GL's framebuffer, so target pixels map to
// clip space without a flip; a window's framebuffer holds it at the top, given as a negative
// target height.
const char* const kVertexShader = R"(#version 110
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform vec2 u_target;
uniform vec2 u_uvScale;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position / u_target * 2.0 - sign(u_target), 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord * u_uvScale;
}
)";

const char* const kFragmentShader = R"(#version 110
uniform sampler2D u_texture;
uniform float u_textured;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    vec4 c = v_color;
    if (u_textured > 0.5) c *= texture2D(u_texture, v_texCoord);
    gl_FragColor = c;
}
)";

bool drawable(SDL_BlendMode b) {
    return b == SDL_BLENDMODE_NONE || b == SDL_BLENDMODE_BLEND || b == SDL_BLENDMODE_ADD;
}

}  // namespace

std::unique_ptr<GlBatch> GlBatch::create(SDL_Renderer* sdl) {
    SDL_RendererInfo info;
    if (!sdl || SDL_GetRendererInfo(sdl, &info) != 0 || std::strcmp(info.name, "opengl") != 0)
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
    std::unique_ptr<GlBatch> batch(new GlBatch(sdl));
    batch->window_ = SDL_RenderGetWindow(sdl);
    batch->context_ = SDL_GL_GetCurrentContext();
    if (!batch->context_ || !batch->gl_->load() || !batch->build()) return nullptr;
    return batch;
}

GlBatch::GlBatch(SDL_Renderer* sdl) : sdl_(sdl), gl_(std::make_unique<Gl>()) {}

bool GlBatch::makeCurrent() {
    if (SDL_GL_GetCurrentContext() == context_) return true;
    return SDL_GL_MakeCurrent(window_, context_) == 0;
}

GlBatch::~GlBatch() {
    // Goes before the renderer, whose context holds these.
    if (!context_ || !makeCurrent()) return;
    if (gl_->DeleteBuffers) {
        if (vbo_) gl_->DeleteBuffers(1, &vbo_);
        if (ibo_) gl_->DeleteBuffers(1, &ibo_);
    }
    if (program_ && gl_->DeleteProgram) gl_->DeleteProgram(program_);
}

bool GlBatch::build() {
    Gl& gl = *gl_;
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
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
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
    uTarget_ = gl.GetUniformLocation(program_, "u_target");
    uUvScale_ = gl.GetUniformLocation(program_, "u_uvScale");
    uTextured_ = gl.GetUniformLocation(program_, "u_textured");
    uTexture_ = gl.GetUniformLocation(program_, "u_texture");
    gl.UseProgram(program_);
    gl.Uniform1i(uTexture_, 0);
    gl.UseProgram(static_cast<GLuint>(previous));
    gl.GenBuffers(1, &vbo_);
    gl.GenBuffers(1, &ibo_);
    return vbo_ && ibo_;
}

bool GlBatch::draw(int w, int h, bool window, const SDL_Rect* clip, const SDL_Vertex* v, int nv,
                   const int* idx, int ni, const std::vector<Run>& runs) {
    if (runs.empty() || nv <= 0 || ni <= 0 || w <= 0 || h <= 0) return true;
    for (const Run& r : runs)
        if (!drawable(r.blend)) return false;
    // What SDL queued before is drawn first, in order.
    SDL_RenderFlush(sdl_);
    if (!makeCurrent()) return false;
    Gl& gl = *gl_;

    // --- the state SDL believes it set
    GLint program = 0, arrayBuffer = 0, elementBuffer = 0, activeTexture = 0;
    GLint viewport[4] = {}, scissorBox[4] = {};
    GLint srcRgb = 0, dstRgb = 0, srcAlpha = 0, dstAlpha = 0, eqRgb = 0, eqAlpha = 0;
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
    gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    gl.GetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    gl.GetIntegerv(GL_SCISSOR_BOX, scissorBox);
    gl.GetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    gl.GetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    gl.GetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    gl.GetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    gl.GetIntegerv(GL_BLEND_EQUATION_RGB, &eqRgb);
    gl.GetIntegerv(GL_BLEND_EQUATION_ALPHA, &eqAlpha);
    const GLboolean blendOn = gl.IsEnabled(GL_BLEND);
    const GLboolean scissorOn = gl.IsEnabled(GL_SCISSOR_TEST);
    const GLboolean texture2d = gl.IsEnabled(GL_TEXTURE_2D);
    const GLenum clientArrays[] = {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY};
    GLboolean clientOn[3];
    for (int i = 0; i < 3; ++i) {
        clientOn[i] = gl.IsEnabled(clientArrays[i]);
        if (clientOn[i]) gl.DisableClientState(clientArrays[i]);
    }

    // --- our state
    packed_.resize(static_cast<std::size_t>(nv));
    for (int i = 0; i < nv; ++i) {
        const SDL_Vertex& s = v[i];
        packed_[static_cast<std::size_t>(i)] = {s.position.x,  s.position.y, s.color.r,
                                                s.color.g,     s.color.b,    s.color.a,
                                                s.tex_coord.x, s.tex_coord.y};
    }
    gl.UseProgram(program_);
    gl.Uniform2f(uTarget_, static_cast<float>(w), static_cast<float>(window ? -h : h));
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed_.size() * sizeof(Vertex)),
                  packed_.data(), GL_STREAM_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ni) * 4, idx, GL_STREAM_DRAW);
    gl.EnableVertexAttribArray(kPosition);
    gl.EnableVertexAttribArray(kColor);
    gl.EnableVertexAttribArray(kTexCoord);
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

    SDL_Texture* bound = nullptr;
    bool textured = false, texturedSet = false, blendSet = false;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    bool drewAll = true;
    for (const Run& r : runs) {
        if (r.texture && r.texture != bound) {
            float tw = 1, th = 1;
            if (SDL_GL_BindTexture(r.texture, &tw, &th) != 0) {
                drewAll = false;
                continue;
            }
            bound = r.texture;
            gl.Uniform2f(uUvScale_, tw, th);
        }
        if (!texturedSet || textured != (r.texture != nullptr)) {
            textured = r.texture != nullptr;
            texturedSet = true;
            gl.Uniform1f(uTextured_, textured ? 1.0f : 0.0f);
        }
        if (!blendSet || blend != r.blend) {
            blend = r.blend;
            blendSet = true;
            if (blend == SDL_BLENDMODE_NONE) {
                gl.Disable(GL_BLEND);
            } else {
                gl.Enable(GL_BLEND);
                if (blend == SDL_BLENDMODE_ADD)
                    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                else
                    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                         GL_ONE_MINUS_SRC_ALPHA);
            }
        }
        const auto at = [&](std::size_t offset) {
            return reinterpret_cast<const void*>(
                static_cast<std::size_t>(r.firstVertex) * sizeof(Vertex) + offset);
        };
        gl.VertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                               at(offsetof(Vertex, x)));
        gl.VertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                               at(offsetof(Vertex, r)));
        gl.VertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                               at(offsetof(Vertex, u)));
        gl.DrawElements(GL_TRIANGLES, r.indexCount, GL_UNSIGNED_INT,
                        reinterpret_cast<const void*>(static_cast<std::size_t>(r.firstIndex) * 4));
    }
    if (bound) SDL_GL_UnbindTexture(bound);  // SDL binds its next texture again

    // --- SDL's state back
    gl.DisableVertexAttribArray(kPosition);
    gl.DisableVertexAttribArray(kColor);
    gl.DisableVertexAttribArray(kTexCoord);
    gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
    gl.UseProgram(static_cast<GLuint>(program));
    gl.ActiveTexture(static_cast<GLenum>(activeTexture));
    gl.Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    gl.Scissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    (scissorOn ? gl.Enable : gl.Disable)(GL_SCISSOR_TEST);
    (blendOn ? gl.Enable : gl.Disable)(GL_BLEND);
    (texture2d ? gl.Enable : gl.Disable)(GL_TEXTURE_2D);
    gl.BlendFuncSeparate(static_cast<GLenum>(srcRgb), static_cast<GLenum>(dstRgb),
                         static_cast<GLenum>(srcAlpha), static_cast<GLenum>(dstAlpha));
    gl.BlendEquationSeparate(static_cast<GLenum>(eqRgb), static_cast<GLenum>(eqAlpha));
    for (int i = 0; i < 3; ++i)
        if (clientOn[i]) gl.EnableClientState(clientArrays[i]);
#ifndef NDEBUG
    for (GLenum e = gl.GetError(); e != GL_NO_ERROR; e = gl.GetError())
        log("renderer: GL error 0x%x drawing batches", static_cast<unsigned>(e));
#endif
    if (!drewAll) {
        static bool told = false;
        if (!told) log("renderer: cannot bind a texture for drawing: %s", SDL_GetError());
        told = true;
    }
    return true;
}

#endif  // __EMSCRIPTEN__

}  // namespace bk
