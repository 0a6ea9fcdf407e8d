#pragma once
// Registers the throwing components (launchers, capsules, weapons) by their class names,
// and the methods the catapult's animation events call. Safe to call more than once.
void RegisterThrowingTypes();
