// The pages' lint: the recommended sets of JavaScript, typescript-eslint and eslint-plugin-vue, and the
// imports that only one shell module may make.
import js from '@eslint/js'
import tseslint from 'typescript-eslint'
import pluginVue from 'eslint-plugin-vue'

// The kit's imperative dialogs and messages hang off the document body, outside every page. Questions go
// through the shell's question module, which ties each one to the account it was asked for; messages go
// through the shell's toast module, which places them and keeps one text from stacking.
const questionOnly = {
  importNames: ['DialogPlugin'],
  message: "Ask through '@/shell/question': it closes a question when its account leaves.",
}
const toastOnly = {
  importNames: ['MessagePlugin', 'NotifyPlugin'],
  message: "Show messages through '@/shell/toast'.",
}
// The kit's own module paths hold the same services under other names.
const questionModules = {
  regex: '^tdesign-vue-next/(es|esm|lib|cjs)/dialog/plugin',
  message: questionOnly.message,
}
const toastModules = {
  regex: '^tdesign-vue-next/(es|esm|lib|cjs)/(message|notification)/plugin',
  message: toastOnly.message,
}
const kitImports = (restricted) => ({
  'no-restricted-imports': [
    'error',
    {
      paths: restricted.map(([names]) => ({ name: 'tdesign-vue-next', ...names })),
      patterns: restricted.map(([, modules]) => modules),
    },
  ],
})

export default tseslint.config(
  js.configs.recommended,
  tseslint.configs.recommended,
  // The recommended Vue set (essential's fault-finding rules plus the ones that keep components readable,
  // `vue/no-v-html` among them: server and user texts are shown as text).
  pluginVue.configs['flat/recommended'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  {
    files: ['**/*.ts', '**/*.vue'],
    rules: {
      // The TypeScript compiler already refuses undeclared names, and knows the browser's and Node's.
      'no-undef': 'off',
      // A closure written before a variable's one assignment may read it (a listener's stop function, a
      // timer): `const` there would put the read before the declaration.
      'prefer-const': ['error', { ignoreReadBeforeAssign: true }],
      // A leading underscore marks a parameter a signature must take and a key a rest copy leaves out.
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', ignoreRestSiblings: true },
      ],
    },
  },
  {
    files: ['**/*.vue'],
    rules: {
      // Layout: the templates are laid out by hand, several attributes to a line where they fit. These rules
      // would rewrite every template and find no fault.
      'vue/max-attributes-per-line': 'off',
      'vue/singleline-html-element-content-newline': 'off',
      'vue/multiline-html-element-content-newline': 'off',
      'vue/html-self-closing': 'off',
      'vue/html-indent': 'off',
      'vue/html-closing-bracket-newline': 'off',
      // Page components carry the one-word names the routes give them (App, Launch, Login, Help…) and are
      // never written as elements in a template.
      'vue/multi-word-component-names': 'off',
      // Views receive the controller of the composable that owns their state (a market's filters, a form)
      // and bind its fields; replacing a prop itself is still refused.
      'vue/no-mutating-props': ['error', { shallowOnly: true }],
    },
  },
  { rules: kitImports([[questionOnly, questionModules], [toastOnly, toastModules]]) },
  { files: ['src/shell/question.ts'], rules: kitImports([[toastOnly, toastModules]]) },
  { files: ['src/shell/toast.ts'], rules: kitImports([[questionOnly, questionModules]]) },
)
