// The OBJ text of a mesh, written to a real file and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/node_arena.h"
#include "engine/variable.h"
#include "mesh/mesh_generators.h"
#include "mesh/mesh_obj.h"
#include "mesh/mesh_uv_map.h"
#include "mesh_fixtures.h"

namespace {

// Reads in binary mode so that line ends reach the comparison untranslated. A file that cannot be
// opened gives an empty string, which then fails the caller's comparison.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(MeshObj, MappedPlaneExactly) {
  auto* plane = newNode<zarnMeshGenPlane>();
  auto* map = newNode<zarnMeshUVMap>();
  // With size 2 the mapping here comes to u = 0.5 + x / 2 and v = 0.5 - z / 2. Vertex 0 at x =
  // -0.7071, z = 0.7071 therefore gets 0.1464 for both.
  map->findParameter("size")->setVector(2, 2, 2);
  Mesh& mesh = evaluatedOn(map, plane);

  const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "plane.obj";
  ASSERT_TRUE(writeMeshObj(mesh, path.string().c_str()));
  EXPECT_EQ(readFile(path),
            "# vertices 4 faces 1 kind quads\n"
            "v -0.707106769 0 0.707106769\n"
            "vt 0.146446615 0.146446615\n"
            "v 0.707106769 0 0.707106769\n"
            "vt 0.853553414 0.146446615\n"
            "v 0.707106769 0 -0.707106769\n"
            "vt 0.853553414 0.853553414\n"
            "v -0.707106769 0 -0.707106769\n"
            "vt 0.146446615 0.853553414\n"
            "f 1/1 2/2 3/3 4/4\n");
  std::filesystem::remove(path);
}

TEST(MeshObj, TrianglesListEveryVertexAndOneBasedCorners) {
  MeshModifier mesh;
  // Face corners 2, 0, 1 are written as 3, 1, 2. Each number appears twice because every v line
  // has its own vt line, so both lists share one numbering. The fourth vertex belongs to no face
  // and is still listed.
  fillMesh(mesh, {{0.1f, -2, 1e-8f}, {3, 4, 5}, {6, 7, 8}, {1, 1, 1}}, {{2, 0, 1}}, FaceTriangles);
  const std::string text = meshObjText(mesh);
  EXPECT_EQ(text,
            "# vertices 4 faces 1 kind triangles\n"
            "v 0.100000001 -2 9.99999994e-09\n"
            "vt 0 0\n"
            "v 3 4 5\n"
            "vt 0 0\n"
            "v 6 7 8\n"
            "vt 0 0\n"
            "v 1 1 1\n"
            "vt 0 0\n"
            "f 3/3 1/1 2/2\n");
  // %.9g gives every float back exactly.
  float back = 0;
  // The + 2 skips the letter and the space, so sscanf starts at the digits of the first x.
  std::sscanf(text.c_str() + text.find("v 0.1") + 2, "%f", &back);
  EXPECT_EQ(back, 0.1f);
}

TEST(MeshObj, UnwritablePathFails) {
  MeshModifier mesh;
  const std::filesystem::path missing =
      std::filesystem::path(testing::TempDir()) / "no_such_directory" / "mesh.obj";
  EXPECT_FALSE(writeMeshObj(mesh, missing.string().c_str()));
  // The text can be built without any file. A fresh mesh yields just the header line, with quads
  // as its kind.
  EXPECT_EQ(meshObjText(mesh), "# vertices 0 faces 0 kind quads\n");
}

}  // namespace
