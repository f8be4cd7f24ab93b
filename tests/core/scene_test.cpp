// The scene a plug-in sees: lists, owners, documents, links, channels, layer
// shaders and clones.
#include <gtest/gtest.h>

#include "core/host.h"

namespace {

// Each test starts with one document holding one material. The members build on one another in the
// order declared: the document needs the host and the material needs the document.
class Scene : public ::testing::Test {
 protected:
  // The seed goes into the container at id 1024, so noise nodes made with different seeds can be
  // told apart when sampled.
  VhNode* Noise(int32_t seed) {
    VhNode* n = host.createShader(vh::kTypeNoiseShader);
    host.container(n).setInt32(1024, seed);
    return n;
  }
  vh::Host host;
  const VhHostTables& t = host.tables();
  VhNode* doc = host.createDocument();
  VhNode* material = host.createMaterial(doc);
};

// A link holds only a serial, and resolving it looks for a live node in the given document. Type 0
// accepts any type; another value must match the node's own.
TEST_F(Scene, LinksResolveOnlyToLiveNodesOfThatDocumentAndType) {
  VhNode* shader = Noise(1);
  host.setChannelShader(material, 0, shader);
  const VhLink link{shader->serial};
  EXPECT_EQ(t.document->resolveLink(&link, doc, 0), shader);
  EXPECT_EQ(t.document->resolveLink(&link, doc, vh::kTypeNoiseShader), shader);
  EXPECT_EQ(t.document->resolveLink(&link, doc, vh::kTypeLayerShader), nullptr);
  // The shader is alive, but the new document does not contain it, so the same serial finds
  // nothing there.
  EXPECT_EQ(t.document->resolveLink(&link, host.createDocument(), 0), nullptr);
  EXPECT_EQ(t.material->getChannelShader(t.material->getChannel(material, 0)), shader);

  // Removing detaches the shader without freeing it. The channel resolves to null meanwhile, as
  // the link does.
  t.node->remove(shader);  // unlinked: lives on, but no longer in the document
  EXPECT_EQ(t.document->resolveLink(&link, doc, 0), nullptr);
  EXPECT_EQ(t.material->getChannelShader(t.material->getChannel(material, 0)), nullptr);
  EXPECT_EQ(t.node->getOwner(shader), nullptr);

  // The serial has not changed, so the old link works again as soon as the shader is back in the
  // document. Freeing it afterwards ends that for good.
  t.material->insertShader(material, shader, nullptr);
  EXPECT_EQ(t.document->resolveLink(&link, doc, 0), shader);
  t.node->free(shader);
  EXPECT_EQ(t.document->resolveLink(&link, doc, 0), nullptr);
  EXPECT_EQ(t.material->getChannelShader(t.material->getChannel(material, 0)), nullptr);
}

// The owner is the material at the top, not the direct parent: leaf lies in inner, inner in outer
// and outer in the material, and both leaf and inner report the material. While the chain ends
// without a material, the owner is null.
TEST_F(Scene, OwnerWalksUpThroughNestedLayerShadersToTheMaterial) {
  VhNode* outer = host.createShader(vh::kTypeLayerShader);
  VhNode* inner = host.createShader(vh::kTypeLayerShader);
  VhNode* leaf = Noise(2);
  host.addShaderLayer(inner, leaf);
  EXPECT_EQ(t.node->getOwner(leaf), nullptr);  // not in a material yet
  host.addShaderLayer(outer, inner);
  host.setChannelShader(material, vh::kAlphaChannel, outer);
  EXPECT_EQ(t.node->getOwner(leaf), material);
  EXPECT_EQ(t.node->getOwner(inner), material);
  EXPECT_EQ(t.node->getDocument(leaf), doc);
  // The walk stops at the material, which has no owner even though it lies in a document, while a
  // document is its own document.
  EXPECT_EQ(t.node->getOwner(material), nullptr);
  EXPECT_EQ(t.node->getDocument(doc), doc);

  VhNode* other = host.createMaterial(doc, 5702);
  EXPECT_EQ(t.material->getChannel(other, 7), nullptr);  // only standard materials have channels
  // Indices past either end, here 16 and -1, give null rather than a channel.
  EXPECT_EQ(t.material->getChannel(material, 16), nullptr);
  EXPECT_EQ(t.material->getChannel(material, -1), nullptr);
}

// A null predecessor means the front of the list. Inserting a gives a; b at the front gives b, a;
// c after b gives b, c, a. Inserting a again moves it to the front, for a, b, c, without listing
// it twice.
TEST_F(Scene, InsertShaderPutsTheShaderAfterItsPredecessor) {
  VhNode* a = Noise(1);
  VhNode* b = Noise(2);
  VhNode* c = Noise(3);
  t.material->insertShader(material, a, nullptr);
  t.material->insertShader(material, b, nullptr);
  t.material->insertShader(material, c, b);
  EXPECT_EQ(material->children, (std::vector<VhNode*>{b, c, a}));
  t.material->insertShader(material, a, nullptr);  // moving within the list
  EXPECT_EQ(material->children, (std::vector<VhNode*>{a, b, c}));
  EXPECT_EQ(t.node->getOwner(c), material);
  t.material->insertShader(material, material, nullptr);  // not a shader: ignored
  EXPECT_EQ(material->children.size(), 3u);
}

// New render settings become active unless false is passed. Freeing the active ones leaves none
// active: the host does not fall back to the first, which still exist.
TEST_F(Scene, ActiveRenderSettingsAndChangeNotificationsAreCounted) {
  EXPECT_EQ(t.document->getActiveRenderSettings(doc), nullptr);
  VhNode* first = host.createRenderSettings(doc);
  VhNode* second = host.createRenderSettings(doc, false);
  EXPECT_EQ(t.document->getActiveRenderSettings(doc), first);
  host.setActiveRenderSettings(doc, second);
  EXPECT_EQ(t.document->getActiveRenderSettings(doc), second);
  host.freeNode(second);
  EXPECT_EQ(t.document->getActiveRenderSettings(doc), nullptr);

  // Creating the scene may have moved the counters already, so each call below is measured against
  // this snapshot and must add exactly one.
  const auto before = host.counters();
  t.node->message(material, VH_MSG_UPDATE, nullptr);
  t.material->update(material, 1, 1);
  t.document->eventAdd(0);
  const auto after = host.counters();
  EXPECT_EQ(after.message5 - before.message5, 1);
  EXPECT_EQ(after.materialUpdates - before.materialUpdates, 1);
  EXPECT_EQ(after.events - before.events, 1);
  EXPECT_EQ(material->messageCalls[VH_MSG_UPDATE], 1);
  EXPECT_EQ(material->updateCalls, 1);
}

// Layers are blended from the first added to the last, starting from 0: result = below * (1 -
// strength) + layer * strength. The image layer between the two shaders contributes nothing.
TEST_F(Scene, LayerShaderCompositesShaderLayersAndSkipsOthers) {
  VhNode* layers = host.createShader(vh::kTypeLayerShader);
  host.setChannelShader(material, 0, layers);
  VhNode* a = Noise(10);
  VhNode* b = Noise(20);
  host.addShaderLayer(layers, a, 1.0);
  host.addLayer(layers, vh::kLayerImage);
  host.addShaderLayer(layers, b, 0.25);
  // Preparing the layer shader prepares the shaders in its layers as well, which is why a and b
  // can be sampled below without an initRender of their own.
  ASSERT_EQ(host.initRender(layers), 0);
  EXPECT_EQ(a->initRenderCalls, 1);
  EXPECT_EQ(b->initRenderCalls, 1);
  const double ga = host.sampleUv(a, 0.3, 0.7).x;
  const double gb = host.sampleUv(b, 0.3, 0.7).x;
  // With ga = 0.8 and gb = 0.4 this gives 0.8 * 0.75 + 0.4 * 0.25 = 0.7. The steps are spelled out
  // layer by layer because EXPECT_EQ compares doubles exactly, and regrouping them could change
  // the last bit.
  const double expected = (0.0 * (1.0 - 1.0) + ga * 1.0) * (1.0 - 0.25) + gb * 0.25;
  EXPECT_EQ(host.sampleUv(layers, 0.3, 0.7).x, expected);
  host.freeRender(layers);
  host.freeRender(layers);  // nothing prepared any more: not forwarded
  EXPECT_EQ(a->freeRenderCalls, 1);
  EXPECT_EQ(b->freeRenderCalls, 1);

  // The library walks the same layers; the host can withhold it.
  const auto* lib = static_cast<const VhLayerShaderLibrary*>(
      t.library->lookup(VH_LIBRARY_LAYERSHADER, sizeof(VhLayerShaderLibrary)));
  ASSERT_NE(lib, nullptr);
  VhLayer* first = lib->getFirstLayer(layers);
  VhLayer* second = lib->getNextLayer(first);
  // Layers come in the order they were added: type 2 is the shader layer, type 1 the image layer.
  // The third holds b, and after it the walk ends with null.
  EXPECT_EQ(lib->getLayerType(first), 2);
  EXPECT_EQ(lib->getLayerType(second), 1);
  EXPECT_EQ(lib->getNextLayer(lib->getNextLayer(second)), nullptr);
  VhValue* v = t.value->create();
  // Parameter 2002 is the link to the layer's shader. It arrives as a serial that still has to be
  // resolved in the document, and an image layer has none, so the call for the second layer fails.
  ASSERT_TRUE(lib->getLayerParameter(first, 2002, v));
  EXPECT_EQ(t.value->getType(v), VH_DTYPE_LINK);
  EXPECT_EQ(t.document->resolveLink(t.value->getLink(v), doc, 0), a);
  EXPECT_FALSE(lib->getLayerParameter(second, 2002, v));
  t.value->destroy(v);
  // The caller states how large a table it expects. Asking for one byte more than the host has
  // gives null, so a caller never reads past the end.
  EXPECT_EQ(t.library->lookup(VH_LIBRARY_LAYERSHADER, sizeof(VhLayerShaderLibrary) + 1), nullptr);
  EXPECT_EQ(t.library->lookup(12345, 0), nullptr);
  host.setLayerLibraryAvailable(false);
  EXPECT_EQ(t.library->lookup(VH_LIBRARY_LAYERSHADER, 0), nullptr);
}

// Two levels are needed to show that the copying goes all the way down: layers holds inner, and
// inner holds a noise shader at strength 0.5. At each level the copied layer must link the copied
// child, not the original one.
TEST_F(Scene, CloningALayerShaderCopiesItsLayersAndPointsThemAtTheCopies) {
  VhNode* layers = host.createShader(vh::kTypeLayerShader);
  VhNode* inner = host.createShader(vh::kTypeLayerShader);
  host.addShaderLayer(inner, Noise(5), 0.5);
  host.addShaderLayer(layers, inner);
  host.container(layers).setFloat(77, 1.5);
  host.setChannelShader(material, 0, layers);

  VhNode* copy = t.node->clone(layers, 0);
  ASSERT_NE(copy, nullptr);
  // A copy belongs to nothing until it is inserted, even when its source sits in a material.
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_EQ(host.container(copy).getFloat(77), 1.5);
  ASSERT_EQ(copy->children.size(), 1u);
  VhNode* innerCopy = copy->children[0];
  EXPECT_NE(innerCopy, inner);
  ASSERT_EQ(host.layers(copy).size(), 1u);
  EXPECT_EQ(host.layers(copy)[0]->params.getLinkSerial(2002), innerCopy->serial);
  ASSERT_EQ(innerCopy->children.size(), 1u);
  EXPECT_EQ(host.layers(innerCopy)[0]->params.getLinkSerial(2002), innerCopy->children[0]->serial);
  EXPECT_EQ(host.layers(innerCopy)[0]->params.getFloat(2003), 0.5);

  // Links resolve only inside a document, so the copy needs a place in the material before it can
  // render its layers.
  host.setChannelShader(material, 7, copy);
  host.initRender(copy);
  host.initRender(layers);
  EXPECT_EQ(host.sampleUv(copy, 0.2, 0.9).x, host.sampleUv(layers, 0.2, 0.9).x);
  EXPECT_EQ(t.node->clone(doc, 0), nullptr);
}

// Layer shaders that link shaders beside them in the material's list, as
// scene files make them: the copy's links stay within the copy.
TEST_F(Scene, CloningAMaterialPointsLinksBetweenItsShadersAtTheCopies) {
  VhNode* leaf = Noise(3);
  VhNode* inner = host.createShader(vh::kTypeLayerShader);
  VhNode* root = host.createShader(vh::kTypeLayerShader);
  VhNode* elsewhere = Noise(4);
  // Each shader goes after the current last one, since a null predecessor would put it at the
  // front. The order leaf, inner, root is what lets the copies be picked out by position below.
  for (VhNode* shader : {leaf, inner, root}) {
    host.insertShader(material, shader,
                      material->children.empty() ? nullptr : material->children.back());
  }
  host.insertShader(host.createMaterial(doc), elsewhere);
  // The links are set by hand because addShaderLayer would also make the shader a child of the
  // layer shader, and here all three have to stay side by side in the material's list.
  host.addLayer(inner, vh::kLayerShader)->params.setLinkSerial(vh::kLayerLink, leaf->serial);
  host.addLayer(root, vh::kLayerShader)->params.setLinkSerial(vh::kLayerLink, inner->serial);
  host.addLayer(root, vh::kLayerShader)->params.setLinkSerial(vh::kLayerLink, elsewhere->serial);
  host.setChannelShader(material, 0, root);

  VhNode* copy = t.node->clone(material, 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->children.size(), 3u);
  VhNode* leafCopy = copy->children[0];
  VhNode* innerCopy = copy->children[1];
  VhNode* rootCopy = copy->children[2];
  // The channel's own link, kept in the material's container, has to follow to the copied root as
  // well.
  EXPECT_EQ(copy->data.getLinkSerial(vh::kChannelLinkBase), rootCopy->serial);
  EXPECT_EQ(host.layers(innerCopy)[0]->params.getLinkSerial(vh::kLayerLink), leafCopy->serial);
  EXPECT_EQ(host.layers(rootCopy)[0]->params.getLinkSerial(vh::kLayerLink), innerCopy->serial);
  // A link out of the copied material still goes where it went.
  EXPECT_EQ(host.layers(rootCopy)[1]->params.getLinkSerial(vh::kLayerLink), elsewhere->serial);
  // The original keeps its own links.
  EXPECT_EQ(host.layers(root)[0]->params.getLinkSerial(vh::kLayerLink), inner->serial);
  t.node->free(copy);
}

// Three nodes go: the material, the layer shader and the noise shader inside it. The counters are
// read after the scene is built, so the differences show the teardown alone.
TEST_F(Scene, FreeingAMaterialFreesItsShadersAndEverythingBelow) {
  VhNode* layers = host.createShader(vh::kTypeLayerShader);
  host.addShaderLayer(layers, Noise(1));
  host.setChannelShader(material, 0, layers);
  const auto before = host.counters();
  host.freeNode(material);
  const auto after = host.counters();
  EXPECT_EQ(before.liveNodes - after.liveNodes, 3);
  EXPECT_EQ(after.noiseFreed - before.noiseFreed, 1);
  EXPECT_TRUE(doc->children.empty());
}

}  // namespace
