#pragma once
// What a scene's objects draw with besides themselves, written ahead of them into a save so that
// it loads into a start that never saw the scene: the scene's sun and sky at the time it shows,
// the passes scene files defined that a saved object takes part in (listed in the renderer's
// order), and the splines the saved descriptions follow. The loader reads all three.
#include <memory>
#include <vector>

namespace Ulvo {

class BaseObjekt;
class ObjektManager;
class XMLNode;

class SceneSetting {
public:
    // Appends to root, in this order, the SONNE node, a RENDERCONFIG node and the SPLINE nodes
    // that saved (the objects described) and entries (their nodes as written) need; nothing of
    // what they do not need, and nothing at all when nothing is saved.
    static void write(const ObjektManager& manager, const std::vector<BaseObjekt*>& saved,
                      const std::vector<std::unique_ptr<XMLNode>>& entries, XMLNode& root);

private:
    static void writeSun(const ObjektManager& manager, XMLNode& root);
    static void writePasses(const ObjektManager& manager, const std::vector<BaseObjekt*>& saved, XMLNode& root);
    static void writeSplines(const ObjektManager& manager, const std::vector<std::unique_ptr<XMLNode>>& entries,
                             XMLNode& root);
};

} // namespace Ulvo
