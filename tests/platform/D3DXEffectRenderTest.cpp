// Effects on the device: a textured, blended pass drawn and read back, matrix upload as D3DX
// does it, parameters changed inside a pass, pools, state saving, device loss, effects made
// from compiled effects, and stages made for the values of bool, int and float switches.
#include "D3D9TestSupport.h"

#include <d3dx9.h>
#include <platform_test.h>

#include "d3d9/D3D9Internal.h"
#include "d3dx9/effects/ShaderSpecialisation.h"
#include "d3dx9/effects/ShaderTranslator.h"
#include "support/TestSupport.h"

#include <cstring>
#include <string>
#include <unistd.h>

using namespace D3D9Testing;

namespace {

// Reads an effect source from tests/platform/effects under the source directory; callers hand the
// whole string to D3DXCreateEffect together with its byte length.
std::string effectText(const std::string& name)
{
    return TestSupport::readText(TestSupport::sourceDir() / "tests" / "platform" / "effects" / name);
}

// One vertex for drawQuad: a position already in clip space (w = 1, so the divide leaves it as
// given) followed by a texture coordinate pair, 24 bytes in all.
struct ClipVertex {
    float x, y, z, w;
    float u, v;
};

// Stream 0 holds a float4 POSITION at byte 0 and a float2 TEXCOORD0 at byte 16, matching the field
// order of ClipVertex; changing one without the other makes the device read the vertices at the
// wrong offsets.
const D3DVERTEXELEMENT9 kClipElements[] = {{0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                           {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
                                           D3DDECL_END()};

} // namespace

// Adds effect helpers to DeviceFixture, which supplies m_device, m_params, createDevice and
// readBackBuffer; m_declaration is created by drawQuad or directly by a test and released in
// TearDown.
class D3DXEffectRenderTest : public DeviceFixture {
protected:
    // The declaration was created on the fixture's device, so it is released before the base class
    // tears that device down.
    void TearDown() override
    {
        if (m_declaration)
            m_declaration->Release();
        m_declaration = nullptr;
        DeviceFixture::TearDown();
    }

    // The load failing is recorded with EXPECT rather than ASSERT, because gtest's ASSERT cannot
    // be used in a helper that returns a value; the null effect is returned and each caller then
    // checks it with ASSERT_NE.
    ID3DXEffect* createEffect(const std::string& text, ID3DXEffectPool* pool = nullptr)
    {
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = D3DXCreateEffect(m_device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, pool,
                                      &effect, &errors);
        // The compiler messages are copied into a std::string before the buffer is released, so
        // they can still be printed if the EXPECT below fails.
        std::string messages = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        if (errors)
            errors->Release();
        EXPECT_EQ(hr, D3D_OK) << messages;
        return effect;
    }

    // A quad in clip space from (x0, y0) to (x1, y1), texture coordinates 0..1 from its top left.
    void drawQuad(ID3DXEffect* effect, float x0, float y0, float x1, float y1)
    {
        // The declaration is made once and kept for the rest of the test; the lost-device test
        // releases it and sets it to null so that this creates a new one after Reset.
        if (!m_declaration) {
            ASSERT_EQ(m_device->CreateVertexDeclaration(kClipElements, &m_declaration), D3D_OK);
        }
        // Order: top left, top right, bottom left, bottom right, so the 4-vertex strip makes 2
        // triangles; clip y grows upward, so y1 is the top edge and gets v = 0; for example
        // drawQuad(e, -1, -1, 1, 1) covers the whole target.
        const ClipVertex quad[4] = {
            {x0, y1, 0.5f, 1, 0, 0}, {x1, y1, 0.5f, 1, 1, 0}, {x0, y0, 0.5f, 1, 0, 1}, {x1, y0, 0.5f, 1, 1, 1}};
        m_device->SetVertexDeclaration(m_declaration);
        UINT passes = 0;
        // An ASSERT failing here returns only from drawQuad, not from the test, which goes on to
        // read back whatever was drawn.
        ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
        // Every pass the technique reports draws the same quad between its own BeginPass and
        // EndPass, so a technique with several passes draws the quad once per pass.
        for (UINT p = 0; p < passes; ++p) {
            ASSERT_EQ(effect->BeginPass(p), D3D_OK);
            EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ClipVertex)), D3D_OK);
            EXPECT_EQ(effect->EndPass(), D3D_OK);
        }
        EXPECT_EQ(effect->End(), D3D_OK);
    }

    // Owned by the fixture; TearDown releases it, and a test that sets it must leave it for
    // TearDown rather than release it itself.
    IDirect3DVertexDeclaration9* m_declaration = nullptr;
};

TEST_F(D3DXEffectRenderTest, TexturedPassBlendsWithTheSamplerStatesOfTheEffect)
{
    // A 32 by 32 target makes each pixel 2 / 32 = 0.0625 clip units wide and high.
    ASSERT_TRUE(createDevice(32, 32));
    ID3DXEffect* effect = createEffect(effectText("quad.fx"));
    ASSERT_NE(effect, nullptr);
    // Texels: opaque red, half-transparent green / opaque blue, transparent white.
    IDirect3DTexture9* texture = createTexture(m_device, 2, 2, {0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x00FFFFFF});
    ASSERT_NE(texture, nullptr);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // With the identity transform the clip coordinates from drawQuad reach the rasteriser
    // unchanged.
    ASSERT_EQ(effect->SetMatrix("g_Transform", &identity), D3D_OK);
    ASSERT_EQ(effect->SetTexture("g_Texture", texture), D3D_OK);
    ASSERT_EQ(effect->SetTechnique("Textured"), D3D_OK);
    // The clear colour is opaque dark blue, 0x80 = 128 in blue, which the half-transparent texel
    // is blended over below.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000080, 1.0f, 0);
    // Edges off the target and the texel boundary between pixel centres: no ties to round.
    drawQuad(effect, -1.0625f, -1.125f, 1.125f, 1.0625f);
    Image image = readBackBuffer();
    // The top left pixel takes texel (0, 0), opaque red, which fully covers the clear colour.
    EXPECT_TRUE(near(image.at(0, 0), 0xFFFF0000)) << hex(image.at(0, 0));
    // Half green over dark blue: 0.5 * 255 green, 0.5 * 128 blue (point filtering, clamped).
    EXPECT_TRUE(near(image.at(31, 0), D3DCOLOR_ARGB(0xBF, 0, 128, 64))) << hex(image.at(31, 0));
    // The bottom left quadrant takes the opaque blue texel.
    EXPECT_TRUE(near(image.at(0, 31), 0xFF0000FF)) << hex(image.at(0, 31));
    // The transparent white texel in the bottom right leaves the clear colour as it was.
    EXPECT_TRUE(near(image.at(31, 31), 0xFF000080)) << hex(image.at(31, 31));

    // The tint multiplies; the blend state follows the bool parameter it names.
    const D3DXVECTOR4 half(0.5f, 0.5f, 0.5f, 1.0f);
    // The tint multiplies the texel: opaque red × 0.5 gives 127.5, about 128, in red, as checked
    // at pixel (0, 0) below.
    effect->SetVector("g_Tint", &half);
    // With blending turned off through the bool, the transparent white texel is written as is: 255
    // × 0.5 ≈ 128 in each colour channel with its alpha of 0, instead of leaving the clear colour.
    effect->SetBool("g_Blend", FALSE);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000080, 1.0f, 0);
    // Edges off the target and the texel boundary between pixel centres: no ties to round.
    drawQuad(effect, -1.0625f, -1.125f, 1.125f, 1.0625f);
    image = readBackBuffer();
    EXPECT_TRUE(near(image.at(0, 0), D3DCOLOR_ARGB(0xFF, 128, 0, 0))) << hex(image.at(0, 0));
    EXPECT_TRUE(near(image.at(31, 31), D3DCOLOR_ARGB(0, 128, 128, 128))) << hex(image.at(31, 31));
    // Compares the whole tinted, unblended frame with the stored reference image of that name.
    EXPECT_TRUE(matchesGolden(image, "d3dx_effect_textured_quad"));

    // The parameter is cleared before the test releases its own reference, so the effect no longer
    // names the texture when it goes.
    effect->SetTexture("g_Texture", nullptr);
    texture->Release();
    effect->Release();
}

TEST_F(D3DXEffectRenderTest, SetMatrixUploadsRowVectorMatricesAsD3DXDoes)
{
    // On a 32-pixel-wide target, pixel x = (clip x + 1) × 16, so clip -1..0 is pixels 0..15 and
    // 0..1 is pixels 16..31.
    ASSERT_TRUE(createDevice(32, 16));
    ID3DXEffect* effect = createEffect(effectText("quad.fx"));
    ASSERT_NE(effect, nullptr);
    // The Solid pass sets ColorWriteEnable to red and alpha, as the state test below checks, so
    // only those channels change.
    ASSERT_EQ(effect->SetTechnique("Solid"), D3D_OK);
    const D3DXVECTOR4 white(1, 1, 1, 1);
    // A white tint lets the red channel reach 255.
    effect->SetVector("g_Tint", &white);
    // mul(position, M) with a translation in the bottom row moves the left half to the right.
    D3DXMATRIX move;
    // D3DXMatrixTranslation puts (1, 0, 0) in the fourth row, so a row vector (x, y, z, 1) times
    // the matrix gets x + 1; the quad drawn over clip x -1..0 lands on 0..1.
    D3DXMatrixTranslation(&move, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(effect->SetMatrix("g_Transform", &move), D3D_OK);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    drawQuad(effect, -1, -1, 0, 1);
    Image image = readBackBuffer();
    // ColorWriteEnable = Red | Alpha leaves green and blue as cleared.
    EXPECT_EQ(image.at(4, 8), 0xFF000000u) << hex(image.at(4, 8));
    // Pixel 20 lies in the right half the quad was moved to; pixel 4 at the line above is where
    // the quad was before the move, so it keeps the cleared black.
    EXPECT_EQ(image.at(20, 8), 0xFFFF0000u) << hex(image.at(20, 8));

    // The transposed form of the transposed matrix is the same transform.
    D3DXMATRIX transposed;
    D3DXMatrixTranspose(&transposed, &move);
    // SetMatrixTranspose transposes what it is given, so passing the transposed matrix sends the
    // same translation; a layout mismatch would leave the red on the left half or put it nowhere.
    ASSERT_EQ(effect->SetMatrixTranspose("g_Transform", &transposed), D3D_OK);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    drawQuad(effect, -1, -1, 0, 1);
    image = readBackBuffer();
    EXPECT_EQ(image.at(4, 8), 0xFF000000u) << hex(image.at(4, 8));
    EXPECT_EQ(image.at(20, 8), 0xFFFF0000u) << hex(image.at(20, 8));
    effect->Release();
}

TEST_F(D3DXEffectRenderTest, CommitChangesSendsValuesSetInsideAPass)
{
    ASSERT_TRUE(createDevice(16, 16));
    ID3DXEffect* effect = createEffect(effectText("quad.fx"));
    ASSERT_NE(effect, nullptr);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    effect->SetMatrix("g_Transform", &identity);
    effect->SetTechnique("Solid");
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // This test draws without drawQuad, so it creates the declaration itself; TearDown still
    // releases it.
    ASSERT_EQ(m_device->CreateVertexDeclaration(kClipElements, &m_declaration), D3D_OK);
    m_device->SetVertexDeclaration(m_declaration);
    // On a 16-pixel target the left quad covers pixels 0..7 and the right one pixels 8..15, each
    // full height.
    const ClipVertex left[4] = {
        {-1, 1, 0.5f, 1, 0, 0}, {0, 1, 0.5f, 1, 1, 0}, {-1, -1, 0.5f, 1, 0, 1}, {0, -1, 0.5f, 1, 1, 1}};
    const ClipVertex right[4] = {
        {0, 1, 0.5f, 1, 0, 0}, {1, 1, 0.5f, 1, 1, 0}, {0, -1, 0.5f, 1, 0, 1}, {1, -1, 0.5f, 1, 1, 1}};
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    const D3DXVECTOR4 dark(0.25f, 0, 0, 1), bright(1, 0, 0, 1);
    // Each value set inside the open pass is followed by CommitChanges before its draw, which is
    // the path this test checks.
    effect->SetVector("g_Tint", &dark);
    effect->CommitChanges();
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left, sizeof(ClipVertex));
    effect->SetVector("g_Tint", &bright);
    effect->CommitChanges();
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, right, sizeof(ClipVertex));
    effect->EndPass();
    effect->End();
    Image image = readBackBuffer();
    // The dark tint gives 0.25 × 255 = 63.75, about 64, in red on the left half; the right half
    // gets full red.
    EXPECT_TRUE(near(image.at(2, 8), D3DCOLOR_ARGB(255, 64, 0, 0))) << hex(image.at(2, 8));
    EXPECT_TRUE(near(image.at(12, 8), D3DCOLOR_ARGB(255, 255, 0, 0))) << hex(image.at(12, 8));
    effect->Release();
}

TEST_F(D3DXEffectRenderTest, BeginSavesWhatThePassesSetAndEndRestoresIt)
{
    ASSERT_TRUE(createDevice(16, 16));
    ID3DXEffect* effect = createEffect(effectText("quad.fx"));
    ASSERT_NE(effect, nullptr);
    // These device values all differ from what the pass sets, so the test can see both the pass
    // taking effect and End putting them back.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    // Reads one render state; if the read fails the value stays 0.
    auto state = [&](D3DRENDERSTATETYPE s) {
        DWORD v = 0;
        m_device->GetRenderState(s, &v);
        return v;
    };
    UINT passes = 0;
    // No technique is chosen, so the effect's current one is used, which has one pass.
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // A second Begin before End is refused, and the first Begin stays open: the test goes on with
    // BeginPass(0) of it.
    EXPECT_EQ(effect->Begin(&passes, 0), D3DERR_INVALIDCALL); // no nesting
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // Inside the pass each device value shows what the pass set: blending on, source blend by
    // source alpha, no culling, clamped addressing on sampler 0 and a vertex shader.
    EXPECT_EQ(state(D3DRS_ALPHABLENDENABLE), TRUE);
    EXPECT_EQ(state(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(state(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    DWORD address = 0;
    m_device->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    IDirect3DVertexShader9* shader = nullptr;
    m_device->GetVertexShader(&shader);
    // GetVertexShader adds a reference under the COM rules of Direct3D 9, so the shader it returns
    // is released.
    EXPECT_NE(shader, nullptr);
    if (shader)
        shader->Release();
    // Beginning a pass while one is already open is refused.
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    effect->EndPass();
    effect->End();
    EXPECT_EQ(state(D3DRS_ALPHABLENDENABLE), FALSE);
    EXPECT_EQ(state(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(state(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    m_device->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, static_cast<DWORD>(D3DTADDRESS_MIRROR));
    // Starting from a non-null pointer means the null check can only pass if GetVertexShader wrote
    // null, showing that End put back the absence of a vertex shader.
    shader = reinterpret_cast<IDirect3DVertexShader9*>(1);
    m_device->GetVertexShader(&shader);
    EXPECT_EQ(shader, nullptr);

    // Without saving, the pass's states stay; without sampler saving, only those stay.
    effect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
    effect->BeginPass(0);
    effect->EndPass();
    effect->End();
    EXPECT_EQ(state(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    // The device is put back by hand to the values the pass changes, since the unsaved run above
    // left them changed.
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    m_device->SetVertexShader(nullptr);
    m_device->SetPixelShader(nullptr);
    // With D3DXFX_DONOTSAVESAMPLERSTATE render states are still saved and restored (cull goes back
    // to CW), but the pass's CLAMP address on sampler 0 stays after End.
    effect->Begin(&passes, D3DXFX_DONOTSAVESAMPLERSTATE);
    effect->BeginPass(0);
    effect->EndPass();
    effect->End();
    EXPECT_EQ(state(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    m_device->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, static_cast<DWORD>(D3DTADDRESS_CLAMP));

    // Another technique, with the same flags, saves what its own passes set.
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    ASSERT_EQ(effect->SetTechnique("Solid"), D3D_OK);
    // What Begin saves follows the technique current at Begin: Solid's pass sets ColorWriteEnable,
    // so that state is saved and End returns it to 0xF.
    effect->Begin(&passes, D3DXFX_DONOTSAVESAMPLERSTATE);
    effect->BeginPass(0);
    EXPECT_EQ(state(D3DRS_COLORWRITEENABLE), static_cast<DWORD>(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA));
    effect->EndPass();
    effect->End();
    EXPECT_EQ(state(D3DRS_COLORWRITEENABLE), 0xFu);
    effect->Release();
}

TEST_F(D3DXEffectRenderTest, PoolSharesSharedParametersBetweenEffects)
{
    ASSERT_TRUE(createDevice(16, 16));
    ID3DXEffectPool* pool = nullptr;
    // One pool serves the first two effects; the third gets none and keeps parameters of its own.
    ASSERT_EQ(D3DXCreateEffectPool(&pool), D3D_OK);
    ID3DXEffect* first = createEffect(effectText("pooled.fx"), pool);
    ID3DXEffect* second = createEffect(effectText("pooled.fx"), pool);
    ID3DXEffect* alone = createEffect(effectText("pooled.fx"));
    ASSERT_TRUE(first && second && alone);
    // Green goes into the shared parameter and blue into g_Own, so the two can be told apart when
    // read back.
    const D3DXVECTOR4 green(0, 1, 0, 1), blue(0, 0, 1, 0);
    first->SetVector("g_SharedTint", &green);
    first->SetVector("g_Own", &blue);
    D3DXVECTOR4 v;
    second->GetVector("g_SharedTint", &v);
    // The shared parameter set through the first effect reads back the same through the second.
    EXPECT_EQ(v, green);
    second->GetVector("g_Own", &v);
    // g_Own is not shared: the second effect still has (0, 0, 0, 0) there.
    EXPECT_EQ(v, D3DXVECTOR4(0, 0, 0, 0));
    alone->GetVector("g_SharedTint", &v);
    // The effect with no pool keeps its own value of g_SharedTint, untouched by the set through
    // the first effect.
    EXPECT_EQ(v, D3DXVECTOR4(0, 0, 0, 1));
    ID3DXEffectPool* got = nullptr;
    // GetPool adds a reference to the pool it returns, so that reference is released here.
    second->GetPool(&got);
    EXPECT_EQ(got, pool);
    if (got)
        got->Release();

    // The value set through the first effect reaches the second one's draw.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // The second effect draws with the green that was only ever set through the first one.
    drawQuad(second, -1, -1, 1, 1);
    EXPECT_EQ(readBackBuffer().at(8, 8), 0xFF00FF00u);
    first->Release();
    second->Release();
    alone->Release();
    // The pool is released after every effect that was created with it.
    pool->Release();
}

TEST_F(D3DXEffectRenderTest, EffectKeepsWorkingAcrossALostAndResetDevice)
{
    ASSERT_TRUE(createDevice(16, 16));
    ID3DXEffect* effect = createEffect(effectText("pooled.fx"));
    ASSERT_NE(effect, nullptr);
    const D3DXVECTOR4 red(1, 0, 0, 1);
    // The tint is set before the loss, so the check after Reset shows that parameter values
    // survive it.
    effect->SetVector("g_SharedTint", &red);
    // PlatformLoseDevice puts the device in the lost state, as if the window or display had been
    // taken away.
    ASSERT_TRUE(PlatformLoseDevice(m_device));
    // OnLostDevice comes after the loss and before Reset, in the order D3DX requires.
    EXPECT_EQ(effect->OnLostDevice(), D3D_OK);
    // The order is checked: the first query reports the device lost, the next one reports that it
    // can now be reset.
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // The declaration is dropped before Reset and set to null, so drawQuad makes a new one on the
    // reset device.
    if (m_declaration) {
        m_declaration->Release();
        m_declaration = nullptr;
    }
    // The device is reset with the same presentation parameters it was created with.
    ASSERT_EQ(m_device->Reset(&m_params), D3D_OK);
    EXPECT_EQ(effect->OnResetDevice(), D3D_OK);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    drawQuad(effect, -1, -1, 1, 1);
    // The red set before the loss still reaches the draw after OnResetDevice.
    EXPECT_EQ(readBackBuffer().at(8, 8), 0xFFFF0000u);
    effect->Release();
}

TEST_F(D3DXEffectRenderTest, CompiledEffectCreatesTheSameEffect)
{
    ASSERT_TRUE(createDevice(16, 16));
    std::string text = effectText("pooled.fx");
    ID3DXEffectCompiler* compiler = nullptr;
    // The compiler is built from the same text as the other tests and produces a binary effect.
    ASSERT_EQ(
        D3DXCreateEffectCompiler(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &compiler, nullptr),
        D3D_OK);
    ID3DXBuffer* compiled = nullptr;
    ASSERT_EQ(compiler->CompileEffect(0, &compiled, nullptr), D3D_OK);
    compiler->Release();
    ID3DXEffect* effect = nullptr;
    // D3DXCreateEffect takes the compiled buffer in place of source text; the buffer is released
    // right after, so the effect does not depend on it.
    ASSERT_EQ(D3DXCreateEffect(m_device, compiled->GetBufferPointer(), compiled->GetBufferSize(), nullptr, nullptr, 0,
                               nullptr, &effect, nullptr),
              D3D_OK);
    compiled->Release();
    const D3DXVECTOR4 blue(0, 0, 1, 1);
    effect->SetVector("g_SharedTint", &blue);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    drawQuad(effect, -1, -1, 1, 1);
    EXPECT_EQ(readBackBuffer().at(8, 8), 0xFF0000FFu);
    D3DXHANDLE next = nullptr;
    // Starting the search from null begins at the first technique, which is expected to be valid
    // and is technique 0.
    EXPECT_EQ(effect->FindNextValidTechnique(nullptr, &next), D3D_OK);
    EXPECT_EQ(next, effect->GetTechnique(0));
    EXPECT_EQ(effect->ValidateTechnique(next), D3D_OK);
    // The first technique is already the current one, since none was chosen.
    EXPECT_EQ(effect->GetCurrentTechnique(), next);
    effect->Release();

    // Shader errors fail creation with the effect's line.
    ID3DXBuffer* errors = nullptr;
    // This source has a shader error, so creating the effect must fail and set no effect.
    std::string bad = effectText("shader_error.fx");
    EXPECT_NE(D3DXCreateEffect(m_device, bad.data(), static_cast<UINT>(bad.size()), nullptr, nullptr, 0, nullptr,
                               &effect, &errors),
              D3D_OK);
    EXPECT_EQ(effect, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("memory(7,1)"), std::string::npos);
    errors->Release();
}

TEST_F(D3DXEffectRenderTest, PixelShaderOnlyPassRunsWithTheFixedFunctionVertexStage)
{
    ASSERT_TRUE(createDevice(16, 8));
    // The pass has only a pixel shader, which multiplies g_Color by the interpolated diffuse
    // colour of the vertices.
    const std::string text = "float4 g_Color = {0, 1, 0, 1};\n"
                             "float4 PS(float4 diffuse : COLOR0) : COLOR0 { return g_Color * diffuse; }\n"
                             "technique T { pass { CullMode = None; PixelShader = compile ps_2_0 PS(); } }\n";
    ID3DXEffect* effect = createEffect(text);
    ASSERT_NE(effect, nullptr);
    ScreenVertex quad[4];
    // Edges at -0.5 and 15.5 by -0.5 and 7.5 cover each D3D9 pixel centre of the 16 by 8 target.
    screenQuad(quad, -0.5f, -0.5f, 15.5f, 7.5f, 0xFF808080);
    // Pre-transformed FVF vertices and no vertex shader in the pass, so the fixed function stage
    // passes position and diffuse through.
    m_device->SetFVF(kScreenVertexFvf);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    effect->EndPass();
    effect->End();
    // A diffuse grey of 0x80 = 128 / 255 times the green 1 gives about 128 in green and nothing in
    // red or blue.
    EXPECT_TRUE(near(readBackBuffer().at(3, 3), D3DCOLOR_ARGB(255, 0, 128, 0))) << hex(readBackBuffer().at(3, 3));
    effect->Release();
}

TEST_F(D3DXEffectRenderTest, ConstantsReachShadersInEveryShape)
{
    ASSERT_TRUE(createDevice(8, 8));
    ID3DXEffect* effect = createEffect(effectText("layout.fx"));
    ASSERT_NE(effect, nullptr);
    // Three floats go into an array parameter; the members of the struct parameter g_Light are
    // then reached by their dotted names.
    const float weights[3] = {0.25f, 0.5f, 0.75f};
    effect->SetFloatArray("g_Weights", weights, 3);
    const D3DXVECTOR4 position(0.1f, 0.2f, 0.6f, 0.0f), color(0.4f, 0.5f, 0.6f, 0.7f);
    effect->SetVector("g_Light.position", &position);
    effect->SetVector("g_Light.color", &color);
    D3DXMATRIX rows, columns;
    // rows.m[r][c] = (3r + c) / 16 and columns.m[r][c] is one sixteenth more; for example
    // rows.m[3][1] = (9 + 1) / 16 = 10 / 16, one of the values the Matrices technique reads.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            rows.m[r][c] = static_cast<float>(r * 3 + c) / 16.0f;
            columns.m[r][c] = static_cast<float>(r * 3 + c + 1) / 16.0f;
        }
    }
    effect->SetMatrix("g_Rows", &rows);
    effect->SetMatrix("g_Columns", &columns);
    // An int and a bool complete the parameter kinds the techniques read.
    effect->SetInt("g_Index", 4);
    effect->SetBool("g_Flag", TRUE);
    // Draws one technique over the whole 8 by 8 target in white and returns its centre pixel (4,
    // 4).
    auto draw = [&](const char* technique) {
        EXPECT_EQ(effect->SetTechnique(technique), D3D_OK);
        ScreenVertex quad[4];
        screenQuad(quad, -0.5f, -0.5f, 7.5f, 7.5f, 0xFFFFFFFF);
        m_device->SetFVF(kScreenVertexFvf);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        UINT passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
        effect->EndPass();
        effect->End();
        return readBackBuffer().at(4, 4);
    };
    D3DCOLOR c = draw("Arrays");
    EXPECT_TRUE(near(c, D3DCOLOR_ARGB(255, 64, 191, 128))) << hex(c);
    c = draw("Matrices"); // rows[3][1] = 10/16, rows[0][2] = 2/16, columns[1][2] = 6/16, columns[2][0] = 7/16
    EXPECT_TRUE(near(c, D3DCOLOR_ARGB(112, 159, 32, 96))) << hex(c);
    c = draw("Mixed"); // the literal argument 0.5 scales everything
    EXPECT_TRUE(near(c, D3DCOLOR_ARGB(128, 77, 64, 64))) << hex(c);
    c = draw("Hinted"); // [unroll], [branch], [flatten] and [loop] hints
    EXPECT_TRUE(near(c, D3DCOLOR_ARGB(255, 128, 255, 128))) << hex(c);
    effect->Release();
}

TEST_F(D3DXEffectRenderTest, VertexShaderOnlyPassFeedsTheFixedFunctionPixelStage)
{
    ASSERT_TRUE(createDevice(16, 16));
    const std::string text =
        "float4 g_Color;\n"
        "struct Out { float4 position : POSITION; float4 color : COLOR0; };\n"
        "Out VS(float4 p : POSITION) { Out o; o.position = p; o.color = g_Color * 2; return o; }\n"
        "technique T { pass { ZEnable = false; CullMode = None; VertexShader = compile vs_2_0 VS(); } }\n";
    ID3DXEffect* effect = createEffect(text);
    ASSERT_NE(effect, nullptr);
    // Colour interpolators saturate: 2 * 0.75 red arrives as 1.
    const D3DXVECTOR4 color(0.75f, 0.25f, 0.0f, 0.5f);
    effect->SetVector("g_Color", &color);
    // Stage 0 is left with no texture, so the colour comes from the vertex shader's output.
    m_device->SetTexture(0, nullptr);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    drawQuad(effect, -1, -1, 1, 1);
    D3DCOLOR c = readBackBuffer().at(8, 8);
    // Worked: red 2 × 0.75 = 1.5 arrives as 1, so 255; green 2 × 0.25 = 0.5, about 128; blue 0;
    // alpha 2 × 0.5 = 1, so 255.
    EXPECT_TRUE(near(c, D3DCOLOR_ARGB(255, 255, 128, 0))) << hex(c);
    effect->Release();
}

TEST_F(D3DXEffectRenderTest, SamplerTexturesFollowParametersChangedInsideAPassAndExplicitRegisters)
{
    ASSERT_TRUE(createDevice(16, 8));
    // Two samplers: one bound to a texture parameter, one on register s3 fed by the device.
    const std::string text =
        "texture g_Texture;\n"
        "sampler2D g_Bound = sampler_state { Texture = (g_Texture); MinFilter = Point; };\n"
        "sampler2D g_Device : register(s3);\n"
        "float4 PS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(g_Bound, uv) + tex2D(g_Device, uv); }\n"
        "technique T { pass { ZEnable = false; PixelShader = compile ps_2_0 PS(); } }\n";
    ID3DXEffect* effect = createEffect(text);
    ASSERT_NE(effect, nullptr);
    // Three 1 by 1 textures: red and green go through the effect's texture parameter, blue goes
    // straight to device unit 3 for g_Device.
    IDirect3DTexture9* red = createTexture(m_device, 1, 1, {0xFFFF0000});
    IDirect3DTexture9* green = createTexture(m_device, 1, 1, {0xFF00FF00});
    IDirect3DTexture9* blue = createTexture(m_device, 1, 1, {0xFF0000FF});
    m_device->SetTexture(3, blue);
    m_device->SetFVF(kScreenVertexFvf);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ScreenVertex left[4], right[4];
    // The left quad covers pixels 0..7 and the right one pixels 8..15 of the 16 by 8 target.
    screenQuad(left, -0.5f, -0.5f, 7.5f, 7.5f, 0xFFFFFFFF);
    screenQuad(right, 7.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFF);
    // Red is set before Begin, so the first draw samples it through g_Bound.
    effect->SetTexture("g_Texture", red);
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left, sizeof(ScreenVertex));
    // Green is set inside the pass, and CommitChanges sends it before the second draw.
    effect->SetTexture("g_Texture", green);
    effect->CommitChanges();
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, right, sizeof(ScreenVertex));
    effect->EndPass();
    effect->End();
    Image image = readBackBuffer();
    // The left half adds red and blue (magenta), the right half green and blue (cyan); the sums
    // are clamped, so alpha stays 0xFF.
    EXPECT_EQ(image.at(3, 4), 0xFFFF00FFu) << hex(image.at(3, 4));
    EXPECT_EQ(image.at(12, 4), 0xFF00FFFFu) << hex(image.at(12, 4));
    // End puts back the texture the pass replaced on the effect's own sampler unit.
    IDirect3DBaseTexture9* unit3 = nullptr;
    m_device->GetTexture(3, &unit3);
    EXPECT_EQ(unit3, blue);
    // GetTexture adds a reference to what it returns, so it is released.
    if (unit3)
        unit3->Release();
    effect->Release();
    red->Release();
    green->Release();
    blue->Release();
}

TEST_F(D3DXEffectRenderTest, StateValuesAreWordsNumbersExpressionsAndParameters)
{
    ASSERT_TRUE(createDevice(8, 8));
    // Worked: AlphaRef 0x40 + 0x10 - 0x8 = 0x48; RED | GREEN = 1 | 2 = 3; SlopeScaleDepthBias and
    // StencilRef come from parameters; the [2] and [1] indices pick sampler 2 and texture stage 1.
    const std::string text = "int g_Ref = 3;\n"
                             "float g_Bias = 0.25;\n"
                             "technique T { pass {\n"
                             "    AlphaRef = 0x40 + 0x10 - 0x8;\n"
                             "    ColorWriteEnable = RED | GREEN;\n"
                             "    DepthBias = -0.5;\n"
                             "    SlopeScaleDepthBias = <g_Bias>;\n"
                             "    StencilRef = <g_Ref>;\n"
                             "    ZFunc = LessEqual;\n"
                             "    MinFilter[2] = Anisotropic;\n"
                             "    ColorOp[1] = Modulate2x;\n"
                             "} }\n";
    ID3DXEffect* effect = createEffect(text);
    ASSERT_NE(effect, nullptr);
    auto state = [&](D3DRENDERSTATETYPE s) {
        DWORD v = 0;
        m_device->GetRenderState(s, &v);
        return v;
    };
    // Float render states such as the depth biases are kept as their bit pattern in the DWORD;
    // memcpy turns the pattern back into a float.
    auto asFloat = [](DWORD v) {
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    };
    // g_Ref is changed after creation, so the pass must use 5 and not the 3 in the text.
    effect->SetInt("g_Ref", 5);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    EXPECT_EQ(state(D3DRS_ALPHAREF), 0x48u);
    EXPECT_EQ(state(D3DRS_COLORWRITEENABLE), 3u);
    EXPECT_FLOAT_EQ(asFloat(state(D3DRS_DEPTHBIAS)), -0.5f);
    EXPECT_FLOAT_EQ(asFloat(state(D3DRS_SLOPESCALEDEPTHBIAS)), 0.25f);
    EXPECT_EQ(state(D3DRS_STENCILREF), 5u); // the value at BeginPass, not the initial one
    EXPECT_EQ(state(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
    DWORD value = 0;
    m_device->GetSamplerState(2, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_ANISOTROPIC));
    m_device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE2X));
    effect->EndPass();
    effect->End();
    // After End every saved state is back at the values of a fresh device: AlphaRef 0, all four
    // channels written and stage 1 disabled.
    EXPECT_EQ(state(D3DRS_ALPHAREF), 0u);
    EXPECT_EQ(state(D3DRS_COLORWRITEENABLE), 0xFu);
    m_device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
    effect->Release();
}

TEST_F(D3DXEffectRenderTest, VposGivesTheIntegerPixelCoordinatesFromTheTopLeft)
{
    ASSERT_TRUE(createDevice(16, 8));
    // VPOS needs ps_3_0; dividing by 255 turns pixel x and y into the red and green bytes, so an
    // 8-bit value equals the coordinate.
    const std::string text =
        "float4 PS(float2 pixel : VPOS) : COLOR0 { return float4(pixel.x / 255.0, pixel.y / 255.0, 0, 1); }\n"
        "technique T { pass { ZEnable = false; PixelShader = compile ps_3_0 PS(); } }\n";
    ID3DXEffect* effect = createEffect(text);
    ASSERT_NE(effect, nullptr);
    ScreenVertex quad[4];
    // The quad covers each pixel of the 16 by 8 target, so every pixel gets its own VPOS.
    screenQuad(quad, -0.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFF);
    m_device->SetFVF(kScreenVertexFvf);
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    effect->EndPass();
    effect->End();
    Image image = readBackBuffer();
    EXPECT_EQ(image.at(0, 0), D3DCOLOR_ARGB(255, 0, 0, 0)) << hex(image.at(0, 0));
    // Exact equality holds because whole coordinates divided by 255 write back to the same byte:
    // (3, 5) gives red 3, green 5.
    EXPECT_EQ(image.at(3, 5), D3DCOLOR_ARGB(255, 3, 5, 0)) << hex(image.at(3, 5));
    EXPECT_EQ(image.at(15, 7), D3DCOLOR_ARGB(255, 15, 7, 0)) << hex(image.at(15, 7));
    effect->Release();
}

// A stage gets the globals block only when it reads from it: the box's pixel stage, reading none,
// must not see the vertex stage's matrices change with every draw. What each stage reads still
// arrives.
TEST_F(D3DXEffectRenderTest, GlobalsGoOnlyIntoTheStagesThatReadThem)
{
    const std::string shaders =
        "float4 g_Offset;\n"
        "float4 g_Tint = {1, 1, 1, 1};\n"
        "float4 g_Scale = {1, 1, 1, 1};\n"
        "struct Out { float4 position : POSITION; float4 color : COLOR0; };\n"
        "Out VS(float4 p : POSITION) { Out o; o.position = p + g_Offset; o.color = g_Tint; return o; }\n"
        "float4 PS(float4 c : COLOR0) : COLOR0 { return c; }\n"
        "float4 PSScaled(float4 c : COLOR0) : COLOR0 { return c * g_Scale; }\n";
    // Translates one entry point of the shared source directly, with no device; log collects the
    // compiler messages, and a null stage means it failed.
    auto translate = [&](bool vertex, const char* name) {
        const D3DXEffects::ShaderEntry entry{
            .vertex = vertex, .profile = {}, .entry = name, .args = {}, .glslangEntry = name, .line = 0};
        std::string log;
        auto stage = D3DXEffects::translateStage(shaders, entry, log);
        EXPECT_NE(stage, nullptr) << log;
        return stage;
    };
    // VS reads g_Offset and g_Tint, PS reads no global, and PSScaled reads g_Scale.
    const auto vertex = translate(true, "VS"), plain = translate(false, "PS"), scaled = translate(false, "PSScaled");
    ASSERT_TRUE(vertex && plain && scaled);
    // A stage that reads any global gets the whole block of three; one that reads none gets no
    // block, no size and no ulvo_Globals in its body.
    EXPECT_EQ(vertex->globals.size(), 3u);
    EXPECT_TRUE(plain->globals.empty());
    EXPECT_EQ(plain->globalsSize, 0u);
    EXPECT_EQ(plain->body.find("ulvo_Globals"), std::string::npos) << plain->body;
    EXPECT_EQ(scaled->globals.size(), 3u);
    EXPECT_NE(scaled->body.find("ulvo_Globals"), std::string::npos);

    // The device is created only now, as the translation checks above need none.
    ASSERT_TRUE(createDevice(8, 8));
    const std::string text = shaders +
                             "technique Plain { pass { ZEnable = false; CullMode = None;\n"
                             "  VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n"
                             "technique Scaled { pass { ZEnable = false; CullMode = None;\n"
                             "  VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PSScaled(); } }\n";
    ID3DXEffect* effect = createEffect(text);
    ASSERT_NE(effect, nullptr);
    // An offset of 4 in x moves the clip quad from -1..1 to 3..5, wholly off the target.
    const D3DXVECTOR4 scale(0.5f, 0.5f, 0.5f, 1.0f), away(4.0f, 0.0f, 0.0f, 0.0f), none(0, 0, 0, 0);
    effect->SetVector("g_Scale", &scale);
    // Each draw changes what only the vertex stage reads: the tint, then the quad's place.
    auto draw = [&](const char* technique, const D3DXVECTOR4& tint, const D3DXVECTOR4& offset) {
        effect->SetTechnique(technique);
        effect->SetVector("g_Tint", &tint);
        effect->SetVector("g_Offset", &offset);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        drawQuad(effect, -1, -1, 1, 1);
        return readBackBuffer().at(4, 4);
    };
    // Only the tint changes between the first two draws, and it must reach the vertex stage though
    // the plain pixel stage has no globals.
    D3DCOLOR c = draw("Plain", D3DXVECTOR4(1.0f, 0.0f, 0.0f, 1.0f), none);
    EXPECT_TRUE(near(c, D3DCOLOR_ARGB(255, 255, 0, 0))) << hex(c);
    c = draw("Plain", D3DXVECTOR4(0.0f, 1.0f, 0.0f, 1.0f), none);
    EXPECT_TRUE(near(c, D3DCOLOR_ARGB(255, 0, 255, 0))) << hex(c);
    c = draw("Plain", D3DXVECTOR4(0.0f, 1.0f, 0.0f, 1.0f), away); // moved off the target
    EXPECT_TRUE(near(c, D3DCOLOR_ARGB(255, 0, 0, 0))) << hex(c);
    // Blue tint times the 0.5 scale gives 127.5, about 128, in blue, with alpha 1 × 1 = 255.
    c = draw("Scaled", D3DXVECTOR4(0.0f, 0.0f, 1.0f, 1.0f), none);
    EXPECT_TRUE(near(c, D3DCOLOR_ARGB(255, 0, 0, 128))) << hex(c);
    effect->Release();
}

// A translating process that never ends (as one forked while another thread held a lock it
// needs) is stopped and the entry translated in a new one; when that one is stuck too the entry
// fails with a message instead of waiting for ever.
TEST(D3DXShaderTranslationTest, AStuckTranslatingProcessIsReplacedOnce)
{
    const std::string shaders = "float4 PS() : COLOR0 { return float4(1, 0, 0, 1); }\n";
    const D3DXEffects::ShaderEntry entry{
        .vertex = false, .profile = {}, .entry = "PS", .args = {}, .glslangEntry = "PS", .line = 0};
    // Settings for the process the translation runs in: how long to wait for it, and a hook run
    // before it translates.
    D3DXEffects::TranslationProcess process;
    // Ample for this stage on a loaded machine, short for a wait that ends only by the limit.
    process.patience = std::chrono::milliseconds(static_cast<int>(5000 * TestSupport::machineSlowness()));
    // The hook gets the attempt number: attempt 0 waits in pause() for a signal that never comes,
    // so only the second attempt translates.
    process.beforeTranslating = [](int attempt) {
        while (attempt == 0)
            pause();
    };
    std::string log;
    // stderr is captured to check the message about the process that did not end.
    testing::internal::CaptureStderr();
    auto stage = D3DXEffects::translateStage(shaders, entry, log, process);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(stage, nullptr) << log;
    // The stage made by the second attempt has a real body, found by its ulvo_main entry.
    EXPECT_NE(stage->body.find("ulvo_main"), std::string::npos);
    EXPECT_NE(said.find("translating the entry point PS did not end"), std::string::npos) << said;

    // A short limit keeps this part quick, as both attempts now wait out the limit.
    process.patience = std::chrono::milliseconds(200);
    // Every attempt now hangs, so after the one replacement the entry must fail.
    process.beforeTranslating = [](int) {
        for (;;)
            pause();
    };
    testing::internal::CaptureStderr();
    stage = D3DXEffects::translateStage(shaders, entry, log, process);
    // The captured output is thrown away; capturing only keeps the expected message out of the
    // test log.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(stage, nullptr);
    // The failure reason goes into the log string, not only to stderr.
    EXPECT_NE(log.find("the HLSL compiler failed on the entry point PS (it did not end)"), std::string::npos) << log;
}

TEST_F(D3DXEffectRenderTest, SwitchesChangedBetweenDrawsDrawExactlyAsThePlainStagesWould)
{
    // A bool the vertex stage reads, a bool that skips a fetch, an int loop count and a float
    // amount, each changed between draws of one pass (CommitChanges) and between passes.
    const std::string text =
        "bool g_Lower = false;\n"
        "bool g_Textured = false;\n"
        "int g_Steps = 0;\n"
        "float g_Mix = 0.0;\n"
        "texture g_Texture;\n"
        "sampler Texels = sampler_state { Texture = <g_Texture>; MinFilter = POINT; MagFilter = POINT; };\n"
        "struct Out { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
        "Out VS(float4 p : POSITION, float2 uv : TEXCOORD0)\n"
        "{ Out o; o.position = p; if (g_Lower) o.position.y -= 1.0; o.uv = uv; return o; }\n"
        "float4 PS(float2 uv : TEXCOORD0) : COLOR0\n"
        "{\n"
        "    float4 c = float4(0.25, 0.0, 0.0, 1.0);\n"
        "    if (g_Textured) c = tex2D(Texels, uv);\n"
        "    for (int i = 0; i < g_Steps; ++i) c.g += 0.0625;\n"
        "    return lerp(c, float4(0.0, 0.0, 1.0, 1.0), g_Mix);\n"
        "}\n"
        "technique T { pass { ZEnable = false; CullMode = None;\n"
        "  VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }\n";
    // The values set for one draw; each draw fills its own column of the target.
    struct Switches {
        BOOL lower, textured;
        INT steps;
        FLOAT mix;
    };
    // Flips and flips back (a variant made earlier serves again), then more int values than a pass
    // keeps variants for.
    std::vector<Switches> draws = {{FALSE, FALSE, 0, 0.0f}, {FALSE, TRUE, 0, 0.0f}, {FALSE, FALSE, 0, 0.0f},
                                   {TRUE, FALSE, 3, 0.0f},  {FALSE, TRUE, 2, 1.0f}, {TRUE, TRUE, 2, 0.5f},
                                   {FALSE, FALSE, 0, 0.0f}, {TRUE, TRUE, 0, 0.0f}};
    // Steps 4..15 add 12 more draws, 20 in all; lower is bit 0 of steps and textured is bit 1, so
    // for example steps 11 is lowered and textured.
    for (INT steps = 4; steps < 16; ++steps)
        draws.push_back({steps & 1, steps & 2 ? TRUE : FALSE, steps, 0.0f});
    const UINT columns = static_cast<UINT>(draws.size());
    // 20 columns of 4 pixels each make an 80 by 8 target.
    ASSERT_TRUE(createDevice(4 * columns, 8));
    IDirect3DTexture9* texture = createTexture(m_device, 1, 1, {0xFF20C040});
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(m_device->CreateVertexDeclaration(kClipElements, &m_declaration), D3D_OK);
    // Each draw fills the top half of its own column (the bottom half when lowered); the first half
    // of the draws shares one pass, the rest begin a pass each.
    auto render = [&](bool specialise, size_t& programs) {
        D3DXEffects::setSpecialisationEnabled(specialise);
        const size_t before = D3D9Internal::linkedProgramCount(m_device);
        ID3DXEffect* effect = createEffect(text);
        EXPECT_NE(effect, nullptr);
        Image image;
        if (!effect)
            return image;
        effect->SetTexture("g_Texture", texture);
        m_device->SetVertexDeclaration(m_declaration);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        UINT passes = 0;
        for (UINT k = 0; k < columns; ++k) {
            // columns / 2 = 10: draws 0..9 share one pass and change values with CommitChanges,
            // draws 10..19 each begin and end their own.
            const bool shared = k < columns / 2;
            effect->SetBool("g_Lower", draws[k].lower);
            effect->SetBool("g_Textured", draws[k].textured);
            effect->SetInt("g_Steps", draws[k].steps);
            effect->SetFloat("g_Mix", draws[k].mix);
            // The shared pass opens at draw 0 only; each later shared draw commits its new values
            // instead.
            if (k == 0 || !shared) {
                effect->Begin(&passes, 0);
                effect->BeginPass(0);
            } else {
                effect->CommitChanges();
            }
            // Each column is 2 / 20 = 0.1 clip units wide, 4 pixels; y 1..0 is pixel rows 0..3,
            // and g_Lower moves the quad down to rows 4..7.
            const float x0 = -1.0f + 2.0f * static_cast<float>(k) / static_cast<float>(columns);
            const float x1 = -1.0f + 2.0f * static_cast<float>(k + 1) / static_cast<float>(columns);
            const ClipVertex quad[4] = {
                {x0, 1, 0.5f, 1, 0, 0}, {x1, 1, 0.5f, 1, 1, 0}, {x0, 0, 0.5f, 1, 0, 1}, {x1, 0, 0.5f, 1, 1, 1}};
            m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ClipVertex));
            // The shared pass closes after draw 9; each unshared draw closes its own.
            if (k + 1 == columns / 2 || !shared) {
                effect->EndPass();
                effect->End();
            }
        }
        image = readBackBuffer();
        programs = D3D9Internal::linkedProgramCount(m_device) - before;
        effect->SetTexture("g_Texture", nullptr);
        effect->Release();
        return image;
    };
    size_t plainPrograms = 0, variantPrograms = 0;
    const Image plain = render(false, plainPrograms);
    const Image specialised = render(true, variantPrograms);
    // Specialisation is left on after the test.
    D3DXEffects::setSpecialisationEnabled(true);
    // Without specialisation one program serves every draw; with it, more than two shows that
    // variants were made.
    EXPECT_EQ(plainPrograms, 1u);
    EXPECT_GT(variantPrograms, 2u) << "variants were drawn with";
    ASSERT_EQ(specialised.pixels.size(), plain.pixels.size());
    // Every pixel must match exactly, compared as hex strings so a failure prints both colours.
    for (UINT y = 0; y < plain.height; ++y)
        for (UINT x = 0; x < plain.width; ++x)
            ASSERT_EQ(hex(specialised.at(x, y)), hex(plain.at(x, y))) << "at " << x << ", " << y;
    // What the switches mean, so both cannot be wrong alike.
    auto at = [&](UINT column, bool lower) { return specialised.at(column * 4 + 1, lower ? 5 : 2); };
    // Worked: column 0 keeps c = (0.25, 0, 0, 1), 0.25 × 255 ≈ 64 in red.
    EXPECT_TRUE(near(at(0, false), D3DCOLOR_ARGB(255, 64, 0, 0))) << hex(at(0, false));
    // Column 1 only samples the texture, so it shows the texel's colour unchanged.
    EXPECT_TRUE(near(at(1, false), 0xFF20C040)) << hex(at(1, false));
    EXPECT_TRUE(near(at(2, false), D3DCOLOR_ARGB(255, 64, 0, 0))) << hex(at(2, false));
    // Column 3 is lowered with 3 steps: green 3 × 0.0625 × 255 ≈ 48 on red 64, and its top half
    // stays black.
    EXPECT_TRUE(near(at(3, true), D3DCOLOR_ARGB(255, 64, 48, 0))) << hex(at(3, true));
    EXPECT_EQ(at(3, false), 0xFF000000u) << hex(at(3, false));
    // Column 4 has g_Mix = 1, so lerp gives pure blue whatever c was.
    EXPECT_TRUE(near(at(4, false), 0xFF0000FF)) << hex(at(4, false));
    // Column 15 is steps 11, lowered and textured: green 0xC0 / 255 + 11 × 0.0625 exceeds 1, so
    // 0xFF, while red and blue keep the texel's 0x20 and 0x40.
    EXPECT_TRUE(near(at(15, true), 0xFF20FF40)) << hex(at(15, true));
    texture->Release();
}

TEST_F(D3DXEffectRenderTest, FixedFloatsDrawWithTheirExactValuesInEveryVariant)
{
    // A texel offset and a gain the effect marks as fixed, changed between draws of one pass: each
    // value gets stages of its own, which must sample the same texel and scale alike as the plain
    // stages (an offset of a third of a texel rounded differently would pick another texel).
    const std::string text =
        "float2 g_Offset < bool Specialise = true; > = {0.0, 0.0};\n"
        "float g_Gain < bool Specialise = true; > = 1.0;\n"
        "texture g_Texture;\n"
        "sampler Texels = sampler_state { Texture = <g_Texture>; MinFilter = POINT; MagFilter = POINT;\n"
        "  AddressU = CLAMP; AddressV = CLAMP; };\n"
        "float4 PS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(Texels, uv * 0.0 + g_Offset) * g_Gain; }\n"
        "technique T { pass { ZEnable = false; CullMode = None; PixelShader = compile ps_3_0 PS(); } }\n";
    // The 3-texel row splits u into thirds: u = third / 2 is the middle of texel 0, u = third is
    // the border where point sampling takes texel 1, third - 1e-7 just short of it stays in texel
    // 0, and 2.5 × third is the middle of texel 2; v = 0.5 is the middle of the only row.
    const float third = 1.0f / 3.0f;
    const std::vector<D3DXVECTOR4> draws = {{0.5f * third, 0.5f, 1.0f, 0},
                                            {third, 0.5f, 0.5f, 0},
                                            {third - 1e-7f, 0.5f, 1.0f, 0},
                                            {2.5f * third, 0.5f, 0.75f, 0}};
    const UINT columns = static_cast<UINT>(draws.size());
    // 4 columns of 4 pixels make a 16 by 4 target.
    ASSERT_TRUE(createDevice(4 * columns, 4));
    IDirect3DTexture9* texture = createTexture(m_device, 3, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(m_device->CreateVertexDeclaration(kClipElements, &m_declaration), D3D_OK);
    auto render = [&](bool specialise, size_t& programs) {
        D3DXEffects::setSpecialisationEnabled(specialise);
        const size_t before = D3D9Internal::linkedProgramCount(m_device);
        ID3DXEffect* effect = createEffect(text);
        EXPECT_NE(effect, nullptr);
        Image image;
        if (!effect)
            return image;
        effect->SetTexture("g_Texture", texture);
        m_device->SetVertexDeclaration(m_declaration);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        UINT passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        for (UINT k = 0; k < columns; ++k) {
            // Each draw sets both fixed values and commits them inside the one open pass.
            const float offset[2] = {draws[k].x, draws[k].y};
            effect->SetFloatArray("g_Offset", offset, 2);
            effect->SetFloat("g_Gain", draws[k].z);
            effect->CommitChanges();
            const float x0 = -1.0f + 2.0f * static_cast<float>(k) / static_cast<float>(columns);
            const float x1 = -1.0f + 2.0f * static_cast<float>(k + 1) / static_cast<float>(columns);
            const ClipVertex quad[4] = {
                {x0, 1, 0.5f, 1, 0, 0}, {x1, 1, 0.5f, 1, 1, 0}, {x0, -1, 0.5f, 1, 0, 1}, {x1, -1, 0.5f, 1, 1, 1}};
            m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ClipVertex));
        }
        effect->EndPass();
        effect->End();
        image = readBackBuffer();
        programs = D3D9Internal::linkedProgramCount(m_device) - before;
        effect->SetTexture("g_Texture", nullptr);
        effect->Release();
        return image;
    };
    size_t plainPrograms = 0, variantPrograms = 0;
    const Image plain = render(false, plainPrograms);
    const Image specialised = render(true, variantPrograms);
    D3DXEffects::setSpecialisationEnabled(true);
    EXPECT_EQ(plainPrograms, 1u);
    // Each of the 4 draws brings a new pair of values, so 4 variants are linked.
    EXPECT_EQ(variantPrograms, columns) << "one variant per value";
    ASSERT_EQ(specialised.pixels.size(), plain.pixels.size());
    // Compares pixel 1 of each column, in row 1.
    for (UINT x = 0; x < plain.width; x += 4)
        ASSERT_EQ(hex(specialised.at(x + 1, 1)), hex(plain.at(x + 1, 1))) << "column " << x / 4;
    // What the values mean, so both cannot be wrong alike: texel 0 whole, texel 1 at half, texel 0
    // just short of the border, texel 2 at three quarters.
    EXPECT_TRUE(near(specialised.at(1, 1), 0xFFFF0000)) << hex(specialised.at(1, 1));
    // Texel 1 at gain 0.5: green and alpha 0.5 × 255 ≈ 128.
    EXPECT_TRUE(near(specialised.at(5, 1), D3DCOLOR_ARGB(128, 0, 128, 0))) << hex(specialised.at(5, 1));
    EXPECT_TRUE(near(specialised.at(9, 1), 0xFFFF0000)) << hex(specialised.at(9, 1));
    // Texel 2 at gain 0.75: blue and alpha 0.75 × 255 ≈ 191.
    EXPECT_TRUE(near(specialised.at(13, 1), D3DCOLOR_ARGB(191, 0, 0, 191))) << hex(specialised.at(13, 1));
    texture->Release();
}

// A point list draws a square per point, its side in pixels the vertex shader's PSIZE, every pixel
// of it with the point's values and its own VPOS. (GL names points 0, which must not read as an
// unknown primitive type.)
TEST_F(D3DXEffectRenderTest, PointsDrawSquaresOfTheSizeTheVertexShaderGives)
{
    ASSERT_TRUE(createDevice(32, 16));
    // The caps give the side the driver draws points up to.
    D3DCAPS9 caps{};
    ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
    // Size 4 is the largest point this test draws.
    EXPECT_GE(caps.MaxPointSize, 4.0f);
    const std::string text =
        "struct Out { float4 position : POSITION; float size : PSIZE; float4 tint : TEXCOORD1; };\n"
        "Out VS(float4 p : POSITION, float4 tint : TEXCOORD1)\n"
        "{ Out o; o.position = float4(p.xyz, 1.0); o.size = p.w; o.tint = tint; return o; }\n"
        "float4 PS(float2 pixel : VPOS, float4 tint : TEXCOORD1) : COLOR0\n"
        "{ return float4(tint.rg, pixel.x / 255.0, 1.0); }\n"
        "technique T { pass { ZEnable = false; CullMode = NONE;\n"
        "  VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }\n";
    ID3DXEffect* effect = createEffect(text);
    ASSERT_NE(effect, nullptr);
    // The position's fourth float carries the point size, which the vertex shader moves to PSIZE;
    // the colour goes in TEXCOORD1.
    struct PointVertex {
        float x, y, z, size;
        float r, g, b, a;
    };
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                          {0, 16, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
                                          D3DDECL_END()};
    ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &m_declaration), D3D_OK);
    // Centres halfway between pixel centres, (7.5, 7.5) and (23.5, 2.5): the edges fall between
    // pixels, with no ties to round.
    const PointVertex points[2] = {{-0.5f - 1.0f / 32, 1.0f / 16, 0.5f, 4.0f, 1, 0, 0, 1},
                                   {0.5f - 1.0f / 32, 0.6875f, 0.5f, 2.0f, 0, 1, 0, 1}};
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    m_device->SetVertexDeclaration(m_declaration);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof(PointVertex)), D3D_OK);
    effect->EndPass();
    effect->End();
    Image image = readBackBuffer();
    int red = 0, green = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            const DWORD pixel = image.at(x, y);
            // Red and green are compared with blue and alpha masked off, as blue carries each
            // pixel's VPOS x.
            red += (pixel & 0xFFFF00) == 0xFF0000;
            green += (pixel & 0xFFFF00) == 0x00FF00;
            // Inside either square the blue byte equals the pixel's x, from pixel.x / 255.
            if ((x >= 6 && x < 10 && y >= 6 && y < 10) || (x >= 23 && x < 25 && y >= 2 && y < 4)) {
                EXPECT_EQ(pixel & 0xFF, static_cast<DWORD>(x)) << x << "," << y << " " << hex(pixel);
            } else {
                // Outside both squares the colour channels keep the black clear.
                EXPECT_EQ(pixel & 0xFFFFFF, 0u) << x << "," << y << " " << hex(pixel);
            }
        }
    }
    // 4 × 4 = 16 red pixels and 2 × 2 = 4 green ones, so neither point drew more or fewer pixels
    // than its size.
    EXPECT_EQ(red, 16);
    EXPECT_EQ(green, 4);
    effect->Release();
}
