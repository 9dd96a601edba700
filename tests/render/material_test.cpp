// Materials: files, per-object copies that leave the shared material alone, and copying the
// property values of one material into another.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/data/load_error.h"
#include "engine/render/mesh_renderer.h"
#include "tests/render/render_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One value or more of each property kind, with a colour in both spellings, hex text and a list of
// numbers. Tests below rely on these values ("skins/green", 0.25, RIM), so a change here must be
// carried into them.
constexpr const char* kBody = R"({
  "shader": "skinned",
  "colors": {"color": "#FF8000FF", "rim": [0, 0, 1, 1]},
  "textures": {"mainTexture": "skins/green"},
  "floats": {"gloss": 0.25},
  "keywords": ["RIM"],
  "renderQueue": 2000
})";

class MaterialTest : public RenderTest {
 protected:
  // Written to the fixture's temporary assets, so edits in one test cannot reach the shipped
  // materials.
  MaterialTest() { assets.write("materials/zombie/body.json", kBody); }
  // The mesh is the built-in cube, so no mesh file is needed. The material is named by its path
  // under materials/ without the extension; an empty name means that the renderer has none.
  MeshRenderer& renderer(const std::string& name, const std::string& material) {
    auto& r = world.createObject(name).addComponent<MeshRenderer>();
    r.meshPath = "cube";
    r.materialPath = material;
    return r;
  }
};

TEST_F(MaterialTest, FileGivesEveryPropertyKind) {
  const auto m = render->material("zombie/body");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->name, "zombie/body");
  EXPECT_EQ(m->shader, "skinned");
  // The hex digits are red, green, blue and alpha: FF is 1, 80 is 128 / 255, 00 is 0 and the last
  // FF is 1. Dividing by 255 gives the exact value compared here; 0.5 would not match.
  EXPECT_EQ(m->color("color"), Color(1, 128 / 255.0f, 0, 1));
  EXPECT_EQ(m->color("rim"), Color(0, 0, 1, 1));
  // A property the file lacks yields the fallback that the caller passes.
  EXPECT_EQ(m->color("none", Color(0.5f)), Color(0.5f));
  EXPECT_EQ(m->mainTexture(), "skins/green");
  EXPECT_FLOAT_EQ(m->getFloat("gloss"), 0.25f);
  EXPECT_TRUE(m->isKeywordEnabled("RIM"));
  EXPECT_FALSE(m->isKeywordEnabled("FADE"));
  EXPECT_EQ(render->material("zombie/body"), m);  // read once, shared
}

TEST_F(MaterialTest, OwnCopyOnFirstWriteLeavesOtherObjectsShared) {
  MeshRenderer& a = renderer("a", "zombie/body");
  MeshRenderer& b = renderer("b", "zombie/body");
  const Material* shared = a.sharedMaterial();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(b.sharedMaterial(), shared);
  EXPECT_EQ(a.drawnMaterial(), shared);
  // Asking for the shared or the drawn material must not make a copy; material() is the call that
  // does, and it hands out a writable one.
  EXPECT_FALSE(a.hasOwnMaterial());

  a.material().setMainTexture("skins/red");
  a.material().setColor("color", Color(1, 0, 0, 1));
  EXPECT_TRUE(a.hasOwnMaterial());
  EXPECT_EQ(a.drawnMaterial()->mainTexture(), "skins/red");
  EXPECT_EQ(a.drawnMaterial()->shader, "skinned");  // the copy starts as the shared one
  EXPECT_EQ(a.drawnMaterial()->getFloat("gloss"), 0.25f);
  // Everyone else, and the shared material itself, keep the look from the file.
  EXPECT_EQ(shared->mainTexture(), "skins/green");
  EXPECT_EQ(shared->color("color"), Color(1, 128 / 255.0f, 0, 1));
  EXPECT_EQ(b.drawnMaterial(), shared);
  EXPECT_EQ(a.sharedMaterial(), shared);
  EXPECT_EQ(render->material("zombie/body")->mainTexture(), "skins/green");
  // Later writes go to the same copy.
  Material* own = &a.material();
  // The same address twice: a fresh copy on each call would lose the earlier writes.
  EXPECT_EQ(&a.material(), own);
}

TEST_F(MaterialTest, CopiesOfAnObjectKeepItsOwnLook) {
  MeshRenderer& a = renderer("a", "zombie/body");
  a.material().setMainTexture("skins/red");
  // Instantiating duplicates the own material instead of sharing it, so painting the copy blue
  // leaves the original red.
  MeshRenderer& copy = *world.instantiate(a.object()).getComponent<MeshRenderer>();
  ASSERT_TRUE(copy.hasOwnMaterial());
  EXPECT_EQ(copy.drawnMaterial()->mainTexture(), "skins/red");
  copy.material().setMainTexture("skins/blue");
  EXPECT_EQ(a.drawnMaterial()->mainTexture(), "skins/red");
}

TEST_F(MaterialTest, ASkinIsOneLookSharedByItsWearersAndLeavesTheRestAlone) {
  MeshRenderer& a = renderer("a", "zombie/body");
  MeshRenderer& b = renderer("b", "zombie/body");
  MeshRenderer& c = renderer("c", "zombie/body");
  const Material* file = a.sharedMaterial();
  // This is the renderer's own setMainTexture, not the material's. Without an own copy it switches
  // to a material shared by the renderers with the same file and texture, whereas
  // material().setMainTexture() would give each wearer a separate one.
  a.setMainTexture("skins/red");
  b.setMainTexture("skins/red");
  c.setMainTexture("skins/blue");
  // One material per skin, otherwise the one from the file, and no own copies.
  ASSERT_NE(a.drawnMaterial(), file);
  EXPECT_EQ(b.drawnMaterial(), a.drawnMaterial());
  EXPECT_NE(c.drawnMaterial(), a.drawnMaterial());
  EXPECT_FALSE(a.hasOwnMaterial());
  EXPECT_EQ(a.drawnMaterial()->mainTexture(), "skins/red");
  EXPECT_EQ(c.drawnMaterial()->mainTexture(), "skins/blue");
  EXPECT_EQ(file->mainTexture(), "skins/green");
  // Drawn exactly as an own copy with that texture would be.
  Material expected = *file;
  expected.setMainTexture("skins/red");
  // Compared by look and not by address, since `expected` is a local copy that no renderer uses.
  EXPECT_TRUE(a.drawnMaterial()->sameLook(expected));

  // A wearer that changes its look further takes its own copy of the skin; the others keep it.
  a.material().setColor("color", Color(1, 0, 0, 1));
  EXPECT_EQ(a.drawnMaterial()->mainTexture(), "skins/red");
  EXPECT_EQ(a.drawnMaterial()->color("color"), Color(1, 0, 0, 1));
  // The skin is shared by its wearers, so a colour written into it directly would have changed b
  // as well.
  EXPECT_EQ(b.drawnMaterial()->color("color"), file->color("color"));
  // With an own copy, a new skin goes to that copy and keeps the other changes.
  a.setMainTexture("skins/blue");
  EXPECT_EQ(a.drawnMaterial()->mainTexture(), "skins/blue");
  EXPECT_EQ(a.drawnMaterial()->color("color"), Color(1, 0, 0, 1));
  EXPECT_EQ(c.drawnMaterial()->color("color"), file->color("color"));

  // Copies keep the skin; another material drops it.
  MeshRenderer& copy = *world.instantiate(b.object()).getComponent<MeshRenderer>();
  // Same address, not just the same look: instantiating a wearer adds no material.
  EXPECT_EQ(copy.drawnMaterial(), b.drawnMaterial());
  // No such file exists. The result must be null and not the red skin, which was built from the
  // previous material.
  b.materialPath = "zombie/none";
  EXPECT_EQ(b.drawnMaterial(), nullptr);
}

TEST_F(MaterialTest, ChangingTheMaterialFieldDropsTheOwnCopy) {
  assets.write("materials/other.json", R"({"shader": "unlit"})");
  MeshRenderer& a = renderer("a", "zombie/body");
  a.material().setMainTexture("skins/red");
  a.materialPath = "other";
  // Asked before anything is drawn: assigning the path is enough for the edited copy to stop
  // counting, with no further call.
  EXPECT_FALSE(a.hasOwnMaterial());
  EXPECT_EQ(a.drawnMaterial()->shader, "unlit");
}

TEST_F(MaterialTest, RendererWithoutAMaterialGetsADefaultCopy) {
  MeshRenderer& a = renderer("a", "");
  EXPECT_EQ(a.sharedMaterial(), nullptr);
  // With nothing to copy from, the first write starts from a default material, so code that paints
  // an object need not check whether it has one.
  a.material().setMainTexture("skins/red");
  EXPECT_EQ(a.drawnMaterial()->shader, "standard");
  EXPECT_EQ(a.drawnMaterial()->mainTexture(), "skins/red");
}

TEST_F(MaterialTest, CopyPropertiesKeepsTheShaderAndTakesEveryValue) {
  // A copy by value, so the edits below do not reach the shared material of the file.
  Material fade = *render->material("zombie/body");
  fade.shader = "fading";
  fade.name = "fade";
  Material solid;
  solid.shader = "skinned";
  solid.name = "solid";
  solid.setColor("color", Color(0, 1, 0, 0.3f));
  solid.setTexture("detail", "noise");
  solid.setFloat("alpha", 0.3f);
  solid.enableKeyword("FADE");
  solid.renderQueue = kTransparentQueue;

  // Replaces the property tables instead of merging them. Only the name and shader of the target
  // stay; colours, textures, floats, keywords and the render queue come from the source.
  fade.copyPropertiesFrom(solid);
  EXPECT_EQ(fade.shader, "fading");
  EXPECT_EQ(fade.name, "fade");
  EXPECT_EQ(fade.color("color"), Color(0, 1, 0, 0.3f));
  EXPECT_EQ(fade.texture("detail"), "noise");
  EXPECT_FLOAT_EQ(fade.getFloat("alpha"), 0.3f);
  EXPECT_TRUE(fade.isKeywordEnabled("FADE"));
  EXPECT_EQ(fade.renderQueue, kTransparentQueue);
  // Values the source lacks are gone, so a copy never keeps stray state from before.
  EXPECT_FALSE(fade.hasColor("rim"));
  EXPECT_EQ(fade.mainTexture(), "");
  EXPECT_FALSE(fade.hasFloat("gloss"));
  EXPECT_FALSE(fade.isKeywordEnabled("RIM"));
  // The shader is part of the look, so it has to be made equal first. The names still differ
  // ("fade" and "solid"), which shows that sameLook ignores them.
  solid.shader = fade.shader;
  EXPECT_TRUE(fade.sameLook(solid));
}

TEST_F(MaterialTest, FadingAnOccluderKeepsItsTexture) {
  // The shipped see-through and solid looks, applied as the occluder fading does.
  RenderAssets shipped{AssetRoot(AssetRoot::defaultRoot())};
  MeshRenderer& wall = renderer("wall", "zombie/body");
  // The order matters: the checks after the loop describe the state that the second look leaves,
  // opaque queue and no FADE keyword.
  for (const char* look : {"Touming", "ToumingOff"}) {
    const auto template_ = shipped.material(look);
    ASSERT_NE(template_, nullptr) << look;
    // The texture has to be read before the copy, which replaces every texture with the
    // template's, and put back after it. Without this the wall would lose "skins/green" on the
    // first pass.
    const std::string texture = wall.material().mainTexture();
    wall.material().copyPropertiesFrom(*template_);
    wall.material().setMainTexture(texture);
    EXPECT_EQ(wall.drawnMaterial()->mainTexture(), "skins/green");
    EXPECT_EQ(wall.drawnMaterial()->shader, "skinned");
  }
  EXPECT_EQ(wall.drawnMaterial()->renderQueue, kOpaqueQueue);
  EXPECT_FALSE(wall.drawnMaterial()->isKeywordEnabled("FADE"));
}

TEST_F(MaterialTest, MissingMaterialOrBadMeshIsAnErrorLine) {
  const size_t mark = world.log().size();
  auto& r = world.createObject("crate").addComponent<MeshRenderer>();
  r.materialPath = "nowhere";
  // The first request for the material writes the error. The failed lookup is remembered, so a
  // renderer asked again and again does not flood the log.
  EXPECT_EQ(r.sharedMaterial(), nullptr);
  EXPECT_THAT(errorsSince(mark),
              ElementsAre(AllOf(HasSubstr("MeshRenderer on 'crate'"), HasSubstr("no file"))));
  EXPECT_EQ(r.sharedMaterial(), nullptr);  // reported once
  EXPECT_EQ(errorsSince(mark).size(), 1u);

  SceneObject& templ = world.createTemplate("bad");
  templ.addComponent<MeshRenderer>().meshPath = "/abs/mesh";
  const size_t mark2 = world.log().size();
  // The mesh path is checked when a live copy is made, as the camera settings are; the mark is
  // taken after the template is set up, so only that step is measured.
  world.instantiate(templ);
  EXPECT_THAT(errorsSince(mark2), ElementsAre(HasSubstr("mesh: \"/abs/mesh\" is neither")));
}

// Matching is case-sensitive and covers the whole name. Anything else gives nullopt, not an error,
// as "meshes/zombie" shows.
TEST(MeshPrimitive, NamesAreExact) {
  EXPECT_EQ(meshPrimitiveNamed("cube"), MeshPrimitive::Cube);
  EXPECT_EQ(meshPrimitiveNamed("capsule"), MeshPrimitive::Capsule);
  EXPECT_EQ(meshPrimitiveNamed("quad"), MeshPrimitive::Quad);
  EXPECT_EQ(meshPrimitiveNamed("Cube"), std::nullopt);
  EXPECT_EQ(meshPrimitiveNamed("meshes/zombie"), std::nullopt);
}

// `what` labels the case in a failure, `text` becomes the file, and `error` is a part that the
// refusal must contain.
struct BadMaterial {
  const char* what;
  const char* text;
  const char* error;
};

// WithParamInterface adds the parameter to an existing fixture; TestWithParam would bring in a
// second ::testing::Test base beside the one RenderTest has.
class BadMaterialTest : public RenderTest, public ::testing::WithParamInterface<BadMaterial> {};

TEST_P(BadMaterialTest, IsRefusedNamingTheFileAndField) {
  const BadMaterial& c = GetParam();
  const auto file = assets.write("materials/bad.json", c.text);
  std::string why;
  EXPECT_EQ(render->material("bad", &why), nullptr) << c.what;
  // The message has to carry both the full path of the file and the field, so that whoever edits
  // the assets can find the mistake from that one line.
  EXPECT_THAT(why, HasSubstr(file.string())) << c.what;
  EXPECT_THAT(why, HasSubstr(c.error)) << c.what;
}

// Each case breaks one rule. Those about other fields carry a valid shader "s", so that the
// refusal cannot come from a missing shader instead.
INSTANTIATE_TEST_SUITE_P(
    Files, BadMaterialTest,
    ::testing::Values(
        BadMaterial{"no shader", R"({"renderQueue": 2000})", "shader: is missing"},
        BadMaterial{"empty shader", R"({"shader": ""})", "shader: must be a shader name"},
        BadMaterial{"bad colour", R"({"shader": "s", "colors": {"color": "#12"}})",
                    "colors.color:"},
        BadMaterial{"colour of three texts",
                    R"({"shader": "s", "colors": {"tint": ["a", "b", "c"]}})", "colors.tint:"},
        BadMaterial{"texture leaving the root",
                    R"({"shader": "s", "textures": {"mainTexture": "../x"}})",
                    "textures.mainTexture: texture path \"../x\""},
        BadMaterial{"text float", R"({"shader": "s", "floats": {"gloss": "high"}})",
                    "floats.gloss: must be a finite number"},
        BadMaterial{"queue out of range", R"({"shader": "s", "renderQueue": 9000})",
                    "renderQueue: must be an integer from 0 to 5000"},
        BadMaterial{"keyword twice", R"({"shader": "s", "keywords": ["A", "A"]})",
                    "keyword 'A' is listed twice"},
        BadMaterial{"misspelt field", R"({"shader": "s", "colours": {}})",
                    "colours: unknown field"},
        BadMaterial{"not JSON", R"({"shader": )", "not valid JSON"}));

// Runs over the files on disk, so a newly added material is covered without a change here.
TEST(ShippedMaterials, EveryFileLoads) {
  const AssetRoot root(AssetRoot::defaultRoot());
  RenderAssets assets(root);
  int count = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root.root() / "materials")) {
    if (entry.path().extension() != ".json") continue;
    // Turns a file into the name that material() takes: materials/zombie/body.json becomes
    // "zombie/body".
    const std::string path = std::filesystem::relative(entry.path(), root.root() / "materials")
                                 .replace_extension()
                                 .string();
    std::string why;
    // EXPECT and not ASSERT, so one run lists every broken file with its reason.
    EXPECT_NE(assets.material(path, &why), nullptr) << why;
    ++count;
  }
  // Without this the test would pass on a directory that holds no material files.
  EXPECT_GT(count, 0) << "no materials under " << root.root();
}

TEST_F(RenderTest, TexturesHaveIdentityAndTheSizeOfTheirPicture) {
  // A PNG signature and IHDR chunk of a 64 × 32 picture is all the size needs.
  std::string png = "\x89PNG\r\n\x1a\n";
  // The length is given because the bytes contain zeros, at which a plain C string would end. The
  // chunk length 0x0d is the 13 bytes of IHDR data.
  png += std::string("\0\0\0\x0dIHDR", 8);
  // Width and height, big-endian: 0x40 is 64 and 0x20 is 32. The data stops after these 8 of its
  // 13 bytes, so reading the size must not depend on the rest of the picture.
  png += std::string("\0\0\0\x40\0\0\0\x20", 8);
  assets.write("textures/skins/red.png", png);
  const Texture* red = render->texture("skins/red");
  ASSERT_NE(red, nullptr);
  // The name is the last segment of the path.
  EXPECT_EQ(red->name, "red");
  EXPECT_EQ(red->width, 64);
  EXPECT_EQ(red->height, 32);
  EXPECT_EQ(render->texture("skins/red"), red);
  // A well-formed path without a file still gives a texture, with width 0, so assets can refer to
  // pictures that do not exist yet. A malformed path, as below, gives null and a reason.
  const Texture* later = render->texture("skins/not_made_yet");
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->width, 0);
  std::string why;
  EXPECT_EQ(render->texture("skins//red", &why), nullptr);
  EXPECT_THAT(why, HasSubstr("empty segment"));
}

}  // namespace
}  // namespace horde::test
