#pragma once
// How the navigation mesh is built and how agents are moved over it.
#include <cstdint>

namespace horde {

struct NavSettings {
  // ---- mesh build ----
  float cellSize = 0.3f;        // horizontal voxel size (m)
  float cellHeight = 0.2f;      // vertical voxel size (m)
  float agentRadius = 0.4f;     // walls and obstacles keep this far from the mesh edge (m)
  float agentHeight = 2.0f;     // headroom an agent needs (m)
  float agentMaxClimb = 0.4f;   // step height an agent walks up (m)
  float agentMaxSlope = 45.0f;  // steepest walkable slope (degrees)
  float tileSize = 32.0f;       // side of one mesh tile (m); large scenes are many tiles
  float maxEdgeLength = 12.0f;  // longest polygon edge along a wall (m)
  float regionMinSize = 8.0f;   // smaller islands are dropped (cells per side)
  float regionMergeSize = 20.0f;
  float detailSampleDistance = 6.0f;  // in cells; 0 skips height detail sampling
  float detailSampleMaxError = 1.0f;  // in cell heights
  int buildThreads = 0;               // tiles built side by side; 0: one per core, at most 8

  // ---- agents ----
  int maxPathPolys = 256;  // longest polygon corridor a plan keeps
  int queryNodes = 4096;   // search nodes of a full path plan
  // How far (m) a destination may move from where its path was planned for before the path is
  // planned anew; smaller moves re-target the existing path.
  float replanDrift = 12.0f;
  // An agent plans from scratch at most this often (s); re-targets happen every step.
  float minReplanInterval = 0.25f;
  // Steps between two corridor shortcut passes of one agent (spread over the agents).
  int optimizeEverySteps = 8;
  float separationWeight = 1.0f;  // strength of the push away from close neighbours
  float separationGap = 0.3f;     // extra distance (m) beyond touching at which agents push
  int maxNeighbours = 8;          // neighbours each agent reacts to in one step (nearest first)
};

}  // namespace horde
