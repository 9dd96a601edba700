/*
 * Prepares a vehicle for the shared path walking and lists its fields and operations. Creation
 * stores the start first, because the reset returns the vehicle to it; the reset also recomputes
 * the arrival distance.
 */
#include "game/world/vehicle_controller.h"

#include <string>

namespace horde {

void VehicleController::onCreated() {
  takeOrigin();
  ResetVehicle();
}

void VehicleController::ResetVehicle() {
  resetPath();
  // Arrival distance grows with speed: 10 units per second gives 1.5, a parked vehicle 0.5.
  distanStop = speedMove * 0.1f + 0.5f;
}

void VehicleController::describe(ClassBuilder<VehicleController>& b) {
  b.field("speedMove", &VehicleController::speedMove,
          [](const float& s) -> std::string {
            // An empty string accepts the value, so 0 passes.
            return s >= 0 ? std::string() : "a vehicle's speed cannot be negative";
          })
      .field("pointPath", &VehicleController::pointPath)
      .hidden("pointOrigin", &VehicleController::pointOrigin)
      .hidden("pointTarget", &VehicleController::pointTarget)
      .hidden("angleOrigin", &VehicleController::angleOrigin)
      .hidden("isDeath", &VehicleController::isDeath)
      .hidden("moveBack", &VehicleController::moveBack)
      .hidden("indexPath", &VehicleController::indexPath)
      .hidden("distanStop", &VehicleController::distanStop)
      .hidden("isRotating", &VehicleController::isRotating)
      .op("ResetVehicle", &VehicleController::ResetVehicle)
      .op("Die", &VehicleController::Die);
}

}  // namespace horde
