#version 330 core
// Tints the texture
uniform sampler2D tex;
in vec2 uv;
out vec4 color;

void main() {
    vec4 c = texture(tex, uv);
    if (c.a < 0.5) discard;
    color = c * vec4(1.0, 0.8, 0.8, 1.0);
}
