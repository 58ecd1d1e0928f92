// The object manager's OBJ_ console commands: the table, the transform and object commands, the
// editor commands and the completion. The save commands are in ObjektSaveCommands.cpp.
#include "foundation/logging/Logger.h"
#include "foundation/xml/XMLNode.h"
#include "render/cameras/Camera.h"
#include "render/cameras/CameraManager.h"
#include "render/scenegraph/SceneGraph.h"
#include "scene/ObjektCommands.h"
#include "scene/ObjektManager.h"
#include "scene/arrangements/ObjektAnordnung.h"
#include "scene/objects/coords/CoordsObjekt.h"

#include <memory>
#include <sstream>

namespace Ulvo {

namespace {

// Numbers as a default wide stream writes them (six significant digits).
std::wstring num(float value)
{
    // A fresh stream on each call keeps the default general format with six significant digits, so
    // 0.1234567 prints as "0.123457" and 10000000 as "1e+07".
    std::wostringstream out;
    // Adding 0 turns a negative zero (a turn read back from a quaternion) into 0, not "-0".
    out << value + 0.0f;
    return out.str();
}

// The console answers print positions, scales and the like through this: (1, 2.5, -0) becomes "1
// 2.5 0" with the default space separator.
std::wstring vectorText(const D3DXVECTOR3& v, const wchar_t* separator = L" ")
{
    return num(v.x) + separator + num(v.y) + separator + num(v.z);
}

// The object argument 1 names; answers "Objekt nicht gefunden!" when none is registered.
BaseObjekt* findArgument(ObjektManager& manager, TypedConsoleCommand& line)
{
    // Token 0 is the object name, the first argument after the command. Callers return at once on
    // null, so the answer set here is the only output of such a line.
    BaseObjekt* object = manager.find(line.getToken(0));
    if (!object)
        line.setAnswer(L"Objekt nicht gefunden!");
    return object;
}

// Parameters first, first + 1 and first + 2 as x, y and z. For "OBJ_SetPosition name 1 2 3", first
// is 1 and the name at 0 is skipped.
D3DXVECTOR3 vectorArguments(const TypedConsoleCommand& line, int first)
{
    return D3DXVECTOR3(line.getParamFloat(first), line.getParamFloat(first + 1), line.getParamFloat(first + 2));
}

// Registered names beginning with prefix (case counts), each after lead.
void namesStartingWith(ObjektManager& manager, const std::wstring& prefix, const std::wstring& lead,
                       std::vector<std::wstring>& candidates)
{
    // Candidates come from the registry's current objects, so a name removed since the last load
    // is never offered.
    std::vector<BaseObjekt*> objects;
    manager.getObjects(std::wstring(), objects);
    for (const BaseObjekt* object : objects) {
        // Comparing the first prefix.size() characters is a case-sensitive prefix test. "Tr"
        // matches "Tree01" but not "tree01", and a name shorter than the prefix never matches.
        if (object->getName().compare(0, prefix.size(), prefix) == 0)
            candidates.push_back(lead + object->getName());
    }
}

// One word of OBJ_SetEditMode. mode and kind go into m_editMode and m_editKind together, following
// the encoding the header gives. answer is the console reply. completed says whether completion
// offers the word.
struct EditModeWord {
    const wchar_t* word;
    int mode;
    int kind;
    const wchar_t* answer;
    bool completed;
};

// Matching and completion both walk this table in order. "velo" can be set but is not offered by
// completion. mouse_local_space gives mode 3 with kind 1, so a drag in it moves, as "move" does.
const EditModeWord kEditModes[] = {
    {L"none", 0, 0, L"Editormode aus", true},
    {L"mouse_local_space", 3, 1, L"Editormode Move in Local Space", true},
    {L"move", 1, 1, L"Editormode: Move", true},
    {L"move_cam_space", 2, 1, L"Editormode: Move in Cam Space", true},
    {L"scale", 4, 2, L"Editormode: Scale", true},
    {L"rotate", 5, 3, L"Editormode: Rotate", true},
    {L"velo", 6, 4, L"Editormode: Velocity", false},
};

} // namespace

// Entry i is served by kHandlers[i] below, so the two tables must keep the same order and length.
// Names are compared lower-cased, which makes "obj_SetRotationQuaternion" as good as the others.
// setEditMode answers an unknown word with entry 9's help, so inserting an entry above it changes
// that answer. Entries with no completion member offer no candidates.
const ConsoleCommandEntry<ObjektManager> ObjektManager::kCommands[24] = {
    {L"OBJ_SetPosition", 1, L"OBJ_setPosition Objektname x y z; setzt das Objekt auf die angegebene Position",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
    {L"OBJ_SetScale", 1, L"OBJ_setScale Objektname x y z; skaliert das Objekt auf die angegebene Gr\u00F6\u00DFe",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
    {L"OBJ_SetRotationYawPitchRoll", 1, L"OBJ_setRotationYawPitchRoll Objektname yaw pitch roll; rotiert das Objekt",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
    {L"OBJ_SetRotationEuler", 1, L"OBJ_setRotationEuler Objektname heading attitude bank; rotiert das Objekt",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
    {L"obj_SetRotationQuaternion", 1,
     L"obj_setRotationQuaternion Objektname x y z w; rotiert das Objekt auf den angegebenen Quaternion",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
    {L"OBJ_Clone", 2, L"OBJ_clone Objektname KlonObjektname; erstellt eine Kopie des Objekts",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
    {L"OBJ_Remove", 1, L"OBJ_Remove Objektname; l\u00F6scht das Objekts", &ObjektManager::runCommand,
     &ObjektManager::completeCommand},
    {L"OBJ_LoadFile", 1, L"OBJ_LoadFile Filename toSG phy del; l\u00E4dt das angegebene File",
     &ObjektManager::runCommand},
    {L"OBJ_Remove_Last_Loaded", 0, L"OBJ_Remove_Last_Loaded; l\u00F6scht die zuletzt geladenen Objekte!",
     &ObjektManager::runCommand},
    {L"OBJ_SetEditMode", 1, L"OBJ_SetEditMode None/Move/Scale/Rotate/Velo; aktiviert den Editormode",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
    {L"OBJ_SetEditMouseMode", 1, L"OBJ_SetMouseMode 0/1; aktiviert den MouseModus", &ObjektManager::runCommand},
    {L"OBJ_SetAxisMode", 1, L"OBJ_SetAxisMode x/y/z/; setzt welche Achsen ver\u00E4ndert werden",
     &ObjektManager::runCommand},
    {L"OBJ_SetEditObject", 1, L"OBJ_SetEditObject Name; setzt das zu bearbeitenden Objekt", &ObjektManager::runCommand,
     &ObjektManager::completeCommand},
    {L"OBJ_EditCloneSaveOld", 1,
     L"OBJ_EditCloneSaveOld KlonObjektname; speichert alte Objektdaten, kopiert das Objekt f\u00FCgt es in den "
     L"Scenegraph und setzt es als zu bearbeitendes Objekt",
     &ObjektManager::runCommand},
    {L"OBJ_EditCloneOld", 1,
     L"OBJ_EditCloneOld KlonObjektname; kopiert das Objekt f\u00FCgt es in den Scenegraph und setzt es als zu "
     L"bearbeitendes Objekt",
     &ObjektManager::runCommand},
    {L"OBJ_EditCloneArray", 4,
     L"OBJ_EditCloneArray O1 N FAK OFFSETFAK [X/Y/Z] world/cam/lokal; kopiert das Objekt und f\u00FCgt es Nmal in "
     L"lokaler X/Y/Z Richtung ein",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
    {L"OBJ_EditCopyTransforms", 1,
     L"OBJ_EditCopyTransforms KlonObjektname; kopiert die Transformdaten von KlonObjektname auf das selektierte "
     L"Objekt",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
    {L"OBJ_EditCloneNTimes", 2,
     L"OBJ_EditCloneNTimes O1 N [dV | O2] | ; kopiert das Objekt O1 N-mal und verschiebt es jedesmal um dV oder "
     L"|O1 O2|",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
    {L"OBJ_SaveObjectTransform_Instances", 2,
     L"OBJ_SaveObjectTransform_Instances filename Objektnamen ; speichert alte Instancentransformationen",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
    {L"OBJ_SaveObjectTransform", 2,
     L"OBJ_SaveObjectTransform filename Objektnamen ; speichert die Transformdaten des "
     L"Objekts",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
    {L"OBJ_SaveObject", 2, L"OBJ_SaveObject filename Objektnamen ; speichert das Objekt", &ObjektManager::runCommand,
     &ObjektManager::completeCommand},
    {L"OBJ_SaveObject_Instances", 2,
     L"OBJ_SaveObject_Instances filename Objektnamen as_instances(0/1) ; speichert alte Instancen des Objekts ",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
    {L"OBJ_SaveAllVisibleObjects", 1,
     L"OBJ_SaveAllVisibleObjects filename [mode]; speichert alle im Levelsichtbaren Objekte",
     &ObjektManager::runCommand},
    {L"OBJ_ToggleLicht", 2, L"OBJ_ToggleLicht O1 [0|1]; schaltet das Licht des Objektes an/aus",
     &ObjektManager::runCommand, &ObjektManager::completeCommand},
};

namespace {

// The handlers in the order of the table above.
const ObjektCommands::Handler kHandlers[24] = {
    &ObjektCommands::setPosition,
    &ObjektCommands::setScale,
    &ObjektCommands::setRotationYawPitchRoll,
    &ObjektCommands::setRotationEuler,
    &ObjektCommands::setRotationQuaternion,
    &ObjektCommands::cloneObject,
    &ObjektCommands::removeObjects,
    &ObjektCommands::loadFile,
    &ObjektCommands::removeLastLoaded,
    &ObjektCommands::setEditMode,
    &ObjektCommands::setEditMouseMode,
    &ObjektCommands::setAxisMode,
    &ObjektCommands::setEditObject,
    &ObjektCommands::editCloneSaveOld,
    &ObjektCommands::editCloneOld,
    &ObjektCommands::editCloneArray,
    &ObjektCommands::editCopyTransforms,
    &ObjektCommands::editCloneNTimes,
    &ObjektCommands::saveObjectTransformInstances,
    &ObjektCommands::saveObjectTransform,
    &ObjektCommands::saveObject,
    &ObjektCommands::saveObjectInstances,
    &ObjektCommands::saveAllVisibleObjects,
    &ObjektCommands::toggleLight,
};

} // namespace

// Every table entry points here, and the typed name chooses the handler. A name that is not found
// runs nothing and sets no answer.
void ObjektManager::runCommand(TypedConsoleCommand& line)
{
    if (ObjektCommands::Handler handler = ObjektCommands::handlerOf(line.getLowerName()))
        handler(*this, line);
}

// Completion keys on the command name in ObjektCommands::complete, not on the table index.
void ObjektManager::completeCommand(TypedConsoleCommand& line, std::vector<std::wstring>& candidates)
{
    ObjektCommands::complete(*this, line, candidates);
}

// A linear search over the 24 entries that lower-cases each table name on every call. The first
// match at position i returns kHandlers[i]. The loop is bounded by kHandlers, which is sized like
// kCommands.
ObjektCommands::Handler ObjektCommands::handlerOf(const std::wstring& lowerName)
{
    for (std::size_t i = 0; i < std::size(kHandlers); ++i) {
        if (toLowerConsole(ObjektManager::kCommands[i].name) == lowerName)
            return kHandlers[i];
    }
    return nullptr;
}

// Only counts above kMaxArrangementCopies are cut, with an error in the log. Zero and negative
// counts pass through unchanged, and the callers' loops then make no copies.
int ObjektCommands::boundedCount(int count, const wchar_t* command)
{
    if (count <= kMaxArrangementCopies)
        return count;
    mainLogger().log(50, LOG_TYPE_ERROR, L"Ulvo::ObjektManager: ", command, L" asks for ", std::to_wstring(count),
                     L" copies; only ", std::to_wstring(kMaxArrangementCopies), L" are made\n");
    return kMaxArrangementCopies;
}

// An instance takes its group root's name if it has a root, else its own, followed by its number.
// A root "Baum" and number 7 give "Baum_INSTANZ_7".
std::wstring ObjektCommands::instanceName(BaseObjekt& clone)
{
    const BaseObjekt* root = clone.getInstanceGroup();
    return (root ? root->getName() : clone.getName()) + L"_INSTANZ_" + std::to_wstring(clone.getNumber());
}

// Returns false only when cloning fails, which ends the callers' while loops at the first failure.
// A copy the registry does not accept still returns true, so it is counted as made. It is put into
// the graph only when add succeeded and a graph exists.
bool ObjektCommands::placeCopy(ObjektManager& manager, BaseObjekt& source, const D3DXVECTOR3& position)
{
    BaseObjekt* copy = source.clone();
    if (!copy) {
        mainLogger().log(50, LOG_TYPE_ERROR, L"Ulvo::ObjektManager: \"", source.getName(),
                         L"\" could not be cloned; no further copies are made\n");
        return false;
    }
    // The copy is renamed before add, so it is registered under its instance name and not the
    // source's name.
    copy->rename(instanceName(*copy));
    copy->setPosition(position);
    if (manager.add(copy, true) && manager.m_sceneGraph)
        manager.m_sceneGraph->addObject(copy, true);
    return true;
}

// Partial success counts as success: 5 asked and 3 made answers "erstellt!", and only 5 asked and
// 0 made answers the failure.
const wchar_t* ObjektCommands::rowAnswer(int wanted, int made)
{
    // Nothing asked for is no failure; copies asked for and none made is one.
    return wanted > 0 && made == 0 ? L"kopieren fehlgeschlagen" : L"erstellt!";
}

// ------------------------------------------------------------------ transforms

void ObjektCommands::setPosition(ObjektManager& manager, TypedConsoleCommand& line)
{
    BaseObjekt* object = findArgument(manager, line);
    if (!object)
        return;
    // With fewer than three numbers the position is left alone and only reported, so
    // "OBJ_SetPosition name" reads it. The answer shows the position as the object holds it after
    // the set.
    if (line.getArgumentCount() >= 3)
        object->setPosition(vectorArguments(line, 1));
    line.setAnswer(L"Objekt auf Position " + vectorText(object->getPosition()));
}

void ObjektCommands::setScale(ObjektManager& manager, TypedConsoleCommand& line)
{
    BaseObjekt* object = findArgument(manager, line);
    if (!object)
        return;
    // The same read-or-set pattern as setPosition. The reply shows the scale read back from the
    // object.
    if (line.getArgumentCount() >= 3)
        object->setScale(vectorArguments(line, 1));
    line.setAnswer(L"Objekt skaliert auf " + vectorText(object->getScale()));
}

void ObjektCommands::setRotationYawPitchRoll(ObjektManager& manager, TypedConsoleCommand& line)
{
    BaseObjekt* object = findArgument(manager, line);
    if (!object)
        return;
    // The angles in the answer are read back from the object after the set, not echoed from the
    // line.
    if (line.getArgumentCount() >= 3)
        object->setRotationYawPitchRoll(vectorArguments(line, 1));
    const D3DXVECTOR3 angles = object->getRotationYawPitchRoll();
    line.setAnswer(L"Objekt rotiert auf Yaw: " + num(angles.x) + L" Pitch: " + num(angles.y) + L" Roll: " +
                   num(angles.z));
}

void ObjektCommands::setRotationEuler(ObjektManager& manager, TypedConsoleCommand& line)
{
    BaseObjekt* object = findArgument(manager, line);
    if (!object)
        return;
    // The same read-back as the yaw-pitch-roll command, with the components labelled heading,
    // attitude and bank.
    if (line.getArgumentCount() >= 3)
        object->setRotationEuler(vectorArguments(line, 1));
    const D3DXVECTOR3 angles = object->getRotationEuler();
    line.setAnswer(L"Objekt rotiert auf Heading: " + num(angles.x) + L" Attitude: " + num(angles.y) + L" Bank: " +
                   num(angles.z));
}

void ObjektCommands::setRotationQuaternion(ObjektManager& manager, TypedConsoleCommand& line)
{
    BaseObjekt* object = findArgument(manager, line);
    if (!object)
        return;
    if (line.getArgumentCount() >= 4) {
        // Parameters 1 to 4 are x, y, z and w. Normalizing lets any length through: "0 0 0 2"
        // becomes the identity (0, 0, 0, 1).
        D3DXQUATERNION q(line.getParamFloat(1), line.getParamFloat(2), line.getParamFloat(3), line.getParamFloat(4));
        D3DXQuaternionNormalize(&q, &q);
        object->setRotation(q);
    }
    const D3DXQUATERNION& q = object->getRotation();
    line.setAnswer(L"Objekt rotiert auf x: " + num(q.x) + L" y: " + num(q.y) + L" z: " + num(q.z) + L" w: " + num(q.w));
}

// ------------------------------------------------------------------ objects

void ObjektCommands::cloneObject(ObjektManager& manager, TypedConsoleCommand& line)
{
    BaseObjekt* source = findArgument(manager, line);
    if (!source)
        return;
    // Unlike the copies of placeCopy and cloneEdited, this copy is registered but not put into the
    // scene graph.
    BaseObjekt* copy = source->clone();
    if (!copy) {
        line.setAnswer(L"kopieren fehlgeschlagen");
        return;
    }
    // Token 1 is the new name, given before add so the registry judges that name and not the
    // source's.
    copy->rename(line.getToken(1));
    // When add refuses the copy, the answer says the name exists.
    line.setAnswer(manager.add(copy, true) ? L"Objekt kopiert!" : L"Objekt existiert bereits!");
}

void ObjektCommands::removeObjects(ObjektManager& manager, TypedConsoleCommand& line)
{
    std::wstring answer;
    // Each argument is one name, and a missing name does not stop the rest. "OBJ_Remove A B" with
    // B unknown answers "A Objekt entfernt!" and "B nicht gefunden!" on two lines. With no
    // arguments the answer is empty.
    for (int i = 0; i < line.getArgumentCount(); ++i) {
        const std::wstring name = line.getToken(i);
        if (i > 0)
            answer += L"\n";
        if (BaseObjekt* object = manager.find(name)) {
            manager.remove(object);
            answer += name + L" Objekt entfernt!";
        } else {
            answer += name + L" nicht gefunden!";
        }
    }
    line.setAnswer(answer);
}

namespace {

// Objects with their nested parts, each counted, as the scene budget counts them.
uint64_t objectsWithParts(const std::vector<BaseObjekt*>& objects)
{
    // Each object adds its copyCost().objects, so a plain object counting 1 and one counting 40
    // give 41.
    uint64_t count = 0;
    for (const BaseObjekt* object : objects)
        count += object->copyCost().objects;
    return count;
}

// Removes what is left of the last loaded objects one by one; the list is read afresh after each
// removal, as removing one object may destroy or unregister others.
void removeLoaded(ObjektManager& manager)
{
    // The loop ends because getLastLoaded holds only registered objects, and each removal takes at
    // least the front one out of it.
    for (std::vector<BaseObjekt*> live = manager.getLastLoaded(); !live.empty(); live = manager.getLastLoaded())
        manager.remove(live.front());
}

} // namespace

void ObjektCommands::loadFile(ObjektManager& manager, TypedConsoleCommand& line)
{
    // No file token leaves the line without an answer, unlike a file that fails to load.
    const std::wstring file = line.getFileToken(0);
    if (file.empty())
        return;
    XMLNode root;
    if (!XMLNode::load(&root, file, 0)) {
        // Nothing loaded and nothing changed; the line says so instead of staying silent.
        line.setAnswer(L"Datei nicht geladen: " + file);
        return;
    }
    // The previous lastLoaded is replaced, so a later OBJ_Remove_Last_Loaded removes only this
    // file's objects.
    manager.setLastLoaded(manager.loadSceneFile(&root));
    // The objects made and what the budget left out, both with nested parts and copies counted
    // each; the trees and passes the bounds left out are said too, as their log lines are not
    // written by default.
    std::wstring answer = std::to_wstring(objectsWithParts(manager.m_lastLoaded)) + L" Objekte geladen";
    // The budget belongs to this load. Its counts describe only what this file left out.
    const SceneBudget& budget = manager.getSceneBudget();
    // The wording picks the bound that was hit: the frame bound when objectsLeftOutByFrame is
    // true, else the memory bound.
    if (const uint64_t leftOut = budget.leftOut(); leftOut > 0)
        answer += L"\n" + std::to_wstring(leftOut) + L" Objekte nicht geladen: " +
                  (budget.objectsLeftOutByFrame() ? L"Bildgrenze" : L"Speichergrenze") + L" der Szenen erreicht";
    if (const uint64_t trees = budget.treesLeftOut(); trees > 0)
        answer += L"\n" + std::to_wstring(trees) + L" B\u00E4ume nicht geladen: Bildgrenze der Szenen erreicht";
    if (const uint32_t passes = budget.passesLeftOut(); passes > 0)
        answer +=
            L"\n" + std::to_wstring(passes) + L" Renderp\u00E4sse nicht geladen: Speichergrenze der Szenen erreicht";
    line.setAnswer(answer);
    // Also in the log: a load can take long, and whoever typed it learns there when it is done.
    mainLogger().log(100, LOG_TYPE_INFO, L"OBJ_LoadFile ", file, L": ", line.getAnswer(), L"\n");
    // "phy" (argument 3) asks for a physics this engine does not have.
    if (line.getArgumentCount() >= 4 && line.getParamBool(3))
        removeLoaded(manager);
    // getLastLoaded holds only objects still registered, so "del" leaves nothing for the graph.
    if (line.getArgumentCount() >= 2 && line.getParamBool(1) && manager.m_sceneGraph) {
        // Parameter 1 (toSG) puts each still-registered loaded object into the graph. Without a
        // graph the flag does nothing.
        for (BaseObjekt* object : manager.getLastLoaded())
            manager.m_sceneGraph->addObject(object, true);
    }
}

void ObjektCommands::removeLastLoaded(ObjektManager& manager, TypedConsoleCommand& line)
{
    // The count is taken before removing, because afterwards getLastLoaded is empty and would
    // report 0.
    line.setAnswer(std::to_wstring(objectsWithParts(manager.getLastLoaded())) + L" Objekte entfernt");
    removeLoaded(manager);
    // Clearing also drops the stored list and its set of live entries, which the removals alone
    // would leave behind.
    manager.setLastLoaded({});
}

void ObjektCommands::toggleLight(ObjektManager& manager, TypedConsoleCommand& line)
{
    // The same lookup as findArgument, with the same answer written inline. Parameter 1 chooses on
    // or off.
    BaseObjekt* object = manager.find(line.getToken(0));
    if (!object) {
        line.setAnswer(L"Objekt nicht gefunden!");
        return;
    }
    if (line.getParamBool(1)) {
        object->switchLightsOn();
        line.setAnswer(L"Licht an");
    } else {
        object->switchLightsOff();
        line.setAnswer(L"Licht aus");
    }
}

// ------------------------------------------------------------------ editor state

void ObjektCommands::setEditMode(ObjektManager& manager, TypedConsoleCommand& line)
{
    // Only an exact match of the whole word counts, and the first match wins. Mode and kind are
    // always set as a pair from one entry, so they cannot disagree. The edited object and the axis
    // mask are left as they are.
    const std::wstring word = line.getParamString(0);
    for (const EditModeWord& entry : kEditModes) {
        if (word == entry.word) {
            manager.m_editMode = entry.mode;
            manager.m_editKind = entry.kind;
            line.setAnswer(entry.answer);
            return;
        }
    }
    // A word it does not know changes nothing: the line says which words it knows.
    line.setAnswer(ObjektManager::kCommands[9].help);
}

void ObjektCommands::setEditMouseMode(ObjektManager& manager, TypedConsoleCommand& line)
{
    // The flag changes even when there is no COORDS object or no graph. In that case only the
    // mouse handling changes and no gizmo is shown or hidden.
    manager.m_mouseMode = line.getParamBool(0);
    // The axes gizmo shows while the mouse edits.
    auto* coords = dynamic_cast<CoordsObjekt*>(manager.find(L"COORDS"));
    if (coords && manager.m_sceneGraph) {
        if (manager.m_mouseMode)
            manager.m_sceneGraph->addObject(coords, true);
        else
            manager.m_sceneGraph->removeObject(coords, true);
    }
    line.setAnswer(L"gesetzt!");
}

void ObjektCommands::setAxisMode(ObjektManager& manager, TypedConsoleCommand& line)
{
    // The mask is built afresh from every argument, and words other than x, y and z are ignored.
    // "OBJ_SetAxisMode x z" gives 5, and no recognised word gives 0.
    int mask = 0;
    for (const std::wstring& axis : line.getLowerArguments()) {
        if (axis == L"x")
            mask |= 1;
        else if (axis == L"y")
            mask |= 2;
        else if (axis == L"z")
            mask |= 4;
    }
    manager.m_axisMask = mask;
    line.setAnswer(L"gesetzt!");
}

void ObjektCommands::setEditObject(ObjektManager& manager, TypedConsoleCommand& line)
{
    // The previous object leaves the editor before the lookup, so a wrong name leaves nothing
    // edited rather than keeping the old object.
    manager.setEditObject(nullptr);
    BaseObjekt* object = findArgument(manager, line);
    if (!object)
        return;
    manager.setEditObject(object);
    line.setAnswer(L"Objekt wird bearbeitet!");
}

void ObjektCommands::editCopyTransforms(ObjektManager& manager, TypedConsoleCommand& line)
{
    // The edited object is checked first, so without one the name is never looked up and its
    // answer is not given.
    BaseObjekt* edited = manager.m_editObject;
    if (!edited) {
        line.setAnswer(L"kein zu bearbeitendes Objekt!");
        return;
    }
    BaseObjekt* model = findArgument(manager, line);
    if (!model)
        return;
    // The model's base position is copied, then its scale and its rotation.
    edited->setPosition(model->getBasePosition());
    edited->setScale(model->getScale());
    edited->setRotation(model->getRotation());
    line.setAnswer(L"gesetzt!");
}

// Both callers check that there is an edited object before calling. The copy becomes the edited
// object before it enters the graph, and the mode is set to plain move, as the "move" table word
// would set it.
std::wstring ObjektCommands::cloneEdited(ObjektManager& manager, const std::wstring& name)
{
    BaseObjekt* copy = manager.m_editObject->clone();
    if (!copy)
        return L"kopieren fehlgeschlagen";
    copy->rename(name);
    if (!manager.add(copy, true))
        return L"kopieren fehlgeschlagen";
    manager.setEditObject(copy);
    if (manager.m_sceneGraph)
        manager.m_sceneGraph->addObject(copy, true);
    manager.m_editMode = 1;
    manager.m_editKind = 1;
    return L"kopiert, hinzugef\u00FCgt Bearbeitungmodus: Move";
}

void ObjektCommands::editCloneOld(ObjektManager& manager, TypedConsoleCommand& line)
{
    if (!manager.m_editObject) {
        line.setAnswer(L"kein zu bearbeitendes Objekt!");
        return;
    }
    line.setAnswer(cloneEdited(manager, line.getToken(0)));
}

void ObjektCommands::editCloneSaveOld(ObjektManager& manager, TypedConsoleCommand& line)
{
    BaseObjekt* edited = manager.m_editObject;
    if (!edited) {
        line.setAnswer(L"kein zu bearbeitendes Objekt!");
        return;
    }
    // The old place is kept in the transforms folder, whatever the object is called.
    std::unique_ptr<XMLNode> entry(transformEntry(*edited, L"TRANSFORM"));
    // The result is not checked. A folder that already exists lets the save go on.
    CreateDirectoryW(kTransformFolder, nullptr);
    // A transforms folder that is a link out of the working folder is not written into.
    const std::wstring file = transformFileName(edited->getName());
    // When the check fails nothing is saved and nothing is cloned.
    if (!line.checkFile(file))
        return;
    XMLNode::save(entry.get(), file, xmlUnicodeSwitch());
    line.setAnswer(L"gespeichert, " + cloneEdited(manager, line.getToken(0)));
}

// Copies go in a row from the source's base position. With three step numbers (five or more
// arguments) each copy moves by that step, starting one step out. With a second object the step is
// the distance between the two. With an unknown second name the step stays zero and every copy
// lands on the source.
void ObjektCommands::editCloneNTimes(ObjektManager& manager, TypedConsoleCommand& line)
{
    BaseObjekt* source = findArgument(manager, line);
    if (!source)
        return;
    const int count = boundedCount(line.getParamInt(1), L"OBJ_EditCloneNTimes");
    const D3DXVECTOR3 start = source->getBasePosition();
    D3DXVECTOR3 step(0.0f, 0.0f, 0.0f);
    float first = 1.0f;
    if (line.getArgumentCount() >= 5) {
        step = vectorArguments(line, 2);
    } else if (line.getArgumentCount() >= 3) {
        // A second object continues the row the two of them start.
        if (BaseObjekt* second = manager.find(line.getToken(2))) {
            step = second->getBasePosition() - start;
            // The source is step 0 and the second object step 1, so copies start at step 2. O1 at
            // (0,0,0), O2 at (5,0,0) and N = 3 give copies at x = 10, 15 and 20.
            first = 2.0f;
        }
    }
    int made = 0;
    while (made < count && placeCopy(manager, *source, start + (first + static_cast<float>(made)) * step))
        ++made;
    line.setAnswer(rowAnswer(count, made));
}

void ObjektCommands::editCloneArray(ObjektManager& manager, TypedConsoleCommand& line)
{
    BaseObjekt* source = findArgument(manager, line);
    if (!source)
        return;
    const int count = boundedCount(line.getParamInt(1), L"OBJ_EditCloneArray");
    const float factor = line.getParamFloat(2);
    const float offset = line.getParamFloat(3);

    // The extent of the object unmoved, from a copy at the origin.
    BaseObjekt* probe = source->clone();
    if (!probe) {
        line.setAnswer(L"kopieren fehlgeschlagen");
        return;
    }
    probe->setPosition(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    const AABB& box = probe->getBoundingBox();
    // box refers into the probe, so the extent must be read before Release drops the probe.
    D3DXVECTOR3 extent = box.getMax() - box.getMin();
    probe->Release();

    // x, y or z keeps only that component of the extent. Any other word, or none, keeps the whole
    // diagonal.
    const std::wstring axis = line.getParamString(4);
    if (axis == L"x")
        extent = D3DXVECTOR3(extent.x, 0.0f, 0.0f);
    else if (axis == L"y")
        extent = D3DXVECTOR3(0.0f, extent.y, 0.0f);
    else if (axis == L"z")
        extent = D3DXVECTOR3(0.0f, 0.0f, extent.z);

    const std::wstring space = line.getParamString(5);
    // "world" leaves the extent as it is. "cam" turns it by the inverse of the camera's rotation,
    // or by the identity without a camera or an invertible matrix. Any other word, "lokal"
    // included, turns it by the source's own rotation.
    if (space != L"world") {
        D3DXMATRIX rotation;
        if (space == L"cam") {
            D3DXMatrixIdentity(&rotation);
            if (Camera* camera = CameraManager::getInstance()->getActiveCamera()) {
                const D3DXMATRIX view = camera->getRotationMatrix();
                if (!D3DXMatrixInverse(&rotation, nullptr, &view))
                    D3DXMatrixIdentity(&rotation);
            }
        } else {
            D3DXMatrixRotationQuaternion(&rotation, &source->getRotation());
        }
        D3DXVec3TransformCoord(&extent, &extent, &rotation);
    }

    const D3DXVECTOR3 start = source->getBasePosition();
    int made = 0;
    // Copy k sits at start + (k * factor + offset) * extent. An extent of (2,0,0) with factor 1.5
    // and offset 1 places three copies at x + 2, x + 5 and x + 8.
    while (made < count && placeCopy(manager, *source, start + (static_cast<float>(made) * factor + offset) * extent))
        ++made;
    line.setAnswer(rowAnswer(count, made));
}

// ------------------------------------------------------------------ completion

void ObjektCommands::complete(ObjektManager& manager, TypedConsoleCommand& line, std::vector<std::wstring>& candidates)
{
    const std::wstring& name = line.getLowerName();
    const int count = line.getArgumentCount();
    const std::wstring first = line.getToken(0);
    // These commands complete their first argument as an object name. The two row commands do so
    // only while fewer than two arguments are typed, and OBJ_ToggleLicht only while one at most is
    // typed.
    const bool byFirstName = name == L"obj_clone" || name == L"obj_remove" || name == L"obj_setscale" ||
                             name == L"obj_setrotationyawpitchroll" || name == L"obj_setrotationeuler" ||
                             name == L"obj_setrotationquaternion" || name == L"obj_setposition" ||
                             name == L"obj_seteditobject" || name == L"obj_editcopytransforms" ||
                             ((name == L"obj_editclonentimes" || name == L"obj_editclonearray") && count < 2) ||
                             (name == L"obj_togglelicht" && count <= 1);
    if (byFirstName) {
        // The lead is empty because the candidate is the first argument itself.
        namesStartingWith(manager, first, std::wstring(), candidates);
        return;
    }
    if (name == L"obj_saveobject" || name == L"obj_saveobjecttransform" ||
        name == L"obj_saveobjecttransform_instances" || name == L"obj_saveobject_instances") {
        // The save commands complete their second argument, the object name. The lead carries the
        // file name, so each candidate holds the whole argument text typed so far.
        if (count > 1)
            namesStartingWith(manager, line.getToken(1), first + L" ", candidates);
        return;
    }
    // The third argument of OBJ_EditCloneNTimes may be the second object. The lead repeats O1 and
    // N before it.
    if (name == L"obj_editclonentimes" && (count == 2 || count == 3)) {
        namesStartingWith(manager, line.getToken(2), first + L" " + line.getToken(1) + L" ", candidates);
        return;
    }
    if (name == L"obj_seteditmode") {
        const std::wstring typed = line.getParamString(0);
        for (const EditModeWord& entry : kEditModes) {
            // Only words marked completed are offered, in table order, tested as a prefix of what
            // was typed.
            if (entry.completed && std::wstring(entry.word).compare(0, typed.size(), typed) == 0)
                candidates.push_back(entry.word);
        }
    }
}

} // namespace Ulvo
