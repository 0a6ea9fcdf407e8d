#pragma once
// Everything an agent does with a navigation mesh, for tests and the cache fuzzer that
// hand damaged data to Detour: nearest points, a corner path, and a small crowd walking
// across. Header-only: the fuzzer builds without the test libraries. Needs Detour's
// include folder and libraries.
#include <vector>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "platform/navigation/navigation.h"

namespace sftest {

inline void WorkOutMesh(const eng::NavMesh& mesh) {
    eng::Vector3 p;
    for (const eng::Vector3& at : {eng::Vector3(0, 0, 0), eng::Vector3(-8, 0, -8), eng::Vector3(8, 2, 8), eng::Vector3(1e4f, 0, 1e4f)})
        (void)mesh.SamplePosition(at, p, 50.0f);
    std::vector<eng::Vector3> corners;
    (void)mesh.FindPath({-8, 0, -8}, {8, 0, 8}, corners);
    dtCrowd* crowd = dtAllocCrowd();
    if (crowd && crowd->init(4, 1.0f, mesh.Detour())) {
        dtCrowdAgentParams params{};
        params.radius = 0.5f;
        params.height = 2.0f;
        params.maxAcceleration = 8.0f;
        params.maxSpeed = 3.5f;
        params.collisionQueryRange = 6.0f;
        params.pathOptimizationRange = 15.0f;
        params.separationWeight = 2.0f;
        params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                             DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        for (const float x : {-8.0f, 8.0f}) {
            const float start[3] = {x, 0, -8};
            const int idx = crowd->addAgent(start, &params);
            dtPolyRef ref = 0;
            float target[3];
            const float ext[3] = {2, 4, 2}, goal[3] = {-x, 0, 8};
            mesh.Query()->findNearestPoly(goal, ext, crowd->getFilter(0), &ref, target);
            if (idx >= 0 && ref) crowd->requestMoveTarget(idx, ref, target);
        }
        for (int i = 0; i < 8; ++i) crowd->update(0.1f, nullptr);
    }
    dtFreeCrowd(crowd);
}

}  // namespace sftest
