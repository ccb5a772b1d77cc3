#pragma once

namespace RavIZA {
class Orbisk;
}

// The one engine object of the process; null before it is created.
RavIZA::Orbisk* GetEngine();
// Set by the engine object when it is created and destroyed.
void SetEngine(RavIZA::Orbisk* engine);
