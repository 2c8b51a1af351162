// mesh_uv_map.h: texture coordinates by projection.
//
//     auto* map = newNode<zarnMeshUVMap>();
//     map->findParameter("type")->setInt(UVMapCylindrical);
//     map->findParameter("size")->setVector(2, 16, 2);
//     map->addInput(pillar);
//
// "type" 1 (default), "axis" 2 (y), "center" (0, 0, 0), "size" (1, 1, 1),
// "widthwrap" 1.0, "heightwrap" 1.0. The axis is x when the value has bit
// 1 set, else y when it has bit 2 set, else z. The wrapping projections
// duplicate vertices along the seam, the box projection every corner.
// In a scene tree the map is inert: its update neither updates its
// parameters nor visits its children.
#pragma once

#include "mesh/mesh.h"

enum UVMapType : int32_t {
  UVMapPlanar = 1,
  UVMapCylindrical = 2,
  UVMapSpherical = 3,
  UVMapBox = 4,
  UVMapFixedCorners = 5,
};

enum UVMapAxis : int32_t { UVAxisX, UVAxisY, UVAxisZ };

// The projection axis that an "axis" value selects.
UVMapAxis uvMapAxis(int axisValue);

class zarnMeshUVMap : public MeshModifier {
 public:
  zarnMeshUVMap();
  void apply(zarnBase* input) override;
  int update(float time, float delta) override;
  void getClassName(char* buffer, int length) override;

  int type = 0, axis = 0;
  Vec3 center{0, 0, 0}, size{0, 0, 0};
  float widthWrap = 0, heightWrap = 0;

 private:
  void mapPlanar();
  void mapCylindrical();
  void mapSpherical();
  template <typename Projection>
  void mapWrapping(Projection project);
  void mapBox();
  void mapFixedCorners();
  void fixSeam(int32_t* corners);
};
