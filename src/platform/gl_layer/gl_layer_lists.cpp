// gl_layer_lists.cpp: display lists of geometry.
//
// A list records the immediate-mode calls made while it compiles (begin,
// end, vertices, normals, colours, texture coordinates: what the outline
// font puts in its glyphs) and replays them through the same functions, so
// a called list joins the batch like any other drawing. A state or matrix
// change while a list compiles is reported as unsupported (it would take
// effect at once); only GL_COMPILE is offered.
#include "platform/gl_layer/gl_layer.h"
#include "platform/gl_layer/gl_layer_state.h"

namespace gl_layer {

bool recordCommand(ListCommand::Op op, float a, float b, float c, float d) {
  Context& ctx = context();
  if (ctx.compiling == 0) return false;
  ctx.lists[ctx.compiling - 1].commands.push_back(ListCommand{op, {a, b, c, d}});
  return true;
}

unsigned genLists(int range) {
  Context& c = context();
  if (range <= 0) return 0;
  const auto base = static_cast<GLuint>(c.lists.size() + 1);
  c.lists.resize(c.lists.size() + static_cast<std::size_t>(range), DisplayList{true, {}});
  return base;
}

void deleteLists(unsigned list, int range) {
  Context& c = context();
  for (int i = 0; i < range; ++i) {
    const std::size_t index = list + static_cast<unsigned>(i) - 1;
    if (index < c.lists.size()) c.lists[index] = DisplayList{};
  }
}

void newList(unsigned list, unsigned mode) {
  Context& c = context();
  if (mode != ff::kCompile) unsupported("glNewList", {mode});
  if (mode != ff::kCompile || list == 0 || list > c.lists.size() || c.compiling != 0) return;
  c.lists[list - 1] = DisplayList{true, {}};
  c.compiling = list;
}

void endList() { context().compiling = 0; }

unsigned char isList(unsigned list) {
  const Context& c = context();
  return list != 0 && list <= c.lists.size() && c.lists[list - 1].named;
}

void callList(unsigned list) {
  Context& c = context();
  if (list == 0 || list > c.lists.size()) return;
  for (const ListCommand& command : c.lists[list - 1].commands) {
    const float* v = command.v;
    switch (command.op) {
      case ListCommand::Begin: begin(static_cast<unsigned>(v[0])); break;
      case ListCommand::End: end(); break;
      case ListCommand::Vertex: vertex3f(v[0], v[1], v[2]); break;
      case ListCommand::Normal: normal3f(v[0], v[1], v[2]); break;
      case ListCommand::Color: color4f(v[0], v[1], v[2], v[3]); break;
      case ListCommand::TexCoord: texCoord2f(v[0], v[1]); break;
      case ListCommand::MultiTexCoord:
        multiTexCoord2f(GL_TEXTURE0 + static_cast<unsigned>(v[2]), v[0], v[1]);
        break;
    }
  }
}

}  // namespace gl_layer
